#include "core/state/memory_state_storage.h"

#include "core/state/app_state.h"

QFuture<void> MemoryStateStorage::_loadFromPrefs() {
    ++m_loads;
    if (m_state) {
        if (m_stored) {
            m_state->replaceData(*m_stored);
            m_state->restartRunningClocks();
        } else {
            m_state->_ensureDefaultDevices();
        }
        m_state->notifyChanged();
    }
    return QtFuture::makeReadyFuture();
}

QFuture<void> MemoryStateStorage::_saveToPrefs() {
    ++m_saveRequests;
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    m_pending.push_back(promise);
    if (!m_hold)
        releaseSaves();
    return future;
}

void MemoryStateStorage::releaseSaves() {
    if (m_pending.empty())
        return;
    completeSave();
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& p : pending)
        p->finish();
}

void MemoryStateStorage::completeSave() {
    if (m_state)
        m_lastSaved = m_state->data();
    m_lastSaveTime = LocalDateTime::now();
}

void MemoryStateStorage::_emergencySave() {
    ++m_emergencySaves;
    if (m_state)
        m_lastEmergency = m_state->data();
}

void MemoryStateStorage::dispose() {
    m_disposed = true;
    _emergencySave();
}
