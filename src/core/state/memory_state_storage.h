#pragma once

#include "core/state/lounge_data.h"
#include "core/state/state_storage.h"

#include <QPromise>

#include <memory>
#include <optional>
#include <vector>

// A StateStorage that keeps everything in memory and records what was asked
// of it: for tests, and AppState's default.
//
// Loading: with stored data given, the state is replaced by it and running
// clocks restart; without, the default devices are created (as on a first
// start with empty storage). The load runs at once, inside AppState's
// constructor, so a test sees the loaded state right after constructing.
//
// Saves complete at once unless holdSaves(true); then their futures stay
// pending until releaseSaves(). Each completed save keeps a copy of the state
// as lastSaved().
class MemoryStateStorage final : public StateStorage {
public:
    MemoryStateStorage() = default;
    explicit MemoryStateStorage(LoungeData stored) : m_stored(std::move(stored)) {}

    void attach(AppState& state) override { m_state = &state; }
    QFuture<void> _loadFromPrefs() override;
    void initializeAutoSave() override { ++m_autoSaveStarts; }
    QFuture<void> _saveToPrefs() override;
    void _emergencySave() override;
    void dispose() override;
    bool isSaving() const override { return !m_pending.empty(); }
    LocalDateTime lastSaveTime() const override { return m_lastSaveTime; }

    // Requests made so far (normal saves / emergency saves).
    int saveRequests() const { return m_saveRequests; }
    int emergencySaves() const { return m_emergencySaves; }
    int loads() const { return m_loads; }
    int autoSaveStarts() const { return m_autoSaveStarts; }
    bool disposed() const { return m_disposed; }
    void resetCounts() {
        m_saveRequests = 0;
        m_emergencySaves = 0;
    }

    void holdSaves(bool hold) { m_hold = hold; }
    // Completes every held save.
    void releaseSaves();
    const std::optional<LoungeData>& lastSaved() const { return m_lastSaved; }
    const std::optional<LoungeData>& lastEmergencySaved() const { return m_lastEmergency; }

private:
    void completeSave();

    AppState* m_state = nullptr;
    std::optional<LoungeData> m_stored;
    std::optional<LoungeData> m_lastSaved;
    std::optional<LoungeData> m_lastEmergency;
    std::vector<std::shared_ptr<QPromise<void>>> m_pending;
    LocalDateTime m_lastSaveTime = LocalDateTime::now();
    int m_saveRequests = 0;
    int m_emergencySaves = 0;
    int m_loads = 0;
    int m_autoSaveStarts = 0;
    bool m_hold = false;
    bool m_disposed = false;
};
