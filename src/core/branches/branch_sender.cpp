#include "core/branches/branch_sender.h"

#include "core/branches/branch_rows.h"
#include "core/branches/journal_source.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRetryMs = 60'000;

} // namespace

BranchSender::BranchSender(const JournalSource& source, QObject* parent)
    : QObject(parent), m_source(source),
      m_factory([](QString* error) { return PgSession::create(error); }) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &BranchSender::_pump);
}

BranchSender::~BranchSender() {
    // Here, unlike a restart, the thread is waited for: the program is
    // ending and the link must not outlive the sender.
    QThread* thread = m_thread;
    stop();
    if (thread) {
        thread->wait();
        delete thread;
    }
}

void BranchSender::stop() {
    ++m_generation;
    m_retry.stop();
    m_inFlight = false;
    m_confirmed = -1;
    if (m_thread) {
        // A link in the middle of a statement finishes it (bounded by the
        // connection's time-outs) and is deleted with its thread; nothing
        // waits for it here.
        m_thread->quit();
        m_thread = nullptr;
    }
    m_link = nullptr;
    if (m_status.enabled) {
        m_status = Status{};
        Q_EMIT statusChanged();
    }
}

void BranchSender::configure(const HeadOfficeSettings& settings, const QString& password) {
    const QDateTime lastSent = m_status.lastSent;
    const QString target = settings.server.host.trimmed() + u'\n' +
                           QString::number(settings.server.port) + u'\n' +
                           settings.server.database + u'\n' + settings.branch.trimmed();
    stop();
    if (!settings.canSend())
        return;
    m_status = Status{};
    m_status.enabled = true;
    if (target == m_target)
        m_status.lastSent = lastSent;
    m_target = target;
    m_backoff = 0;
    m_thread = new QThread;
    m_thread->setObjectName(u"head office"_s);
    auto* link = new BranchLink(settings.server, password, settings.branch.trimmed(), m_factory);
    link->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, link, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    const quint64 generation = m_generation;
    connect(link, &BranchLink::ready, this,
            [this, generation](qint64 n, const QDateTime& at) { _onReady(generation, n, at); });
    connect(link, &BranchLink::sent, this,
            [this, generation](qint64 n, const QDateTime& at) { _onSent(generation, n, at); });
    connect(link, &BranchLink::failed, this, [this, generation](int kind, const QString& message) {
        _onFailed(generation, kind, message);
    });
    m_link = link;
    m_thread->start();
    _updateWaiting();
    Q_EMIT statusChanged();
    _pump();
}

void BranchSender::notifyAppended() {
    _updateWaiting();
    Q_EMIT statusChanged();
    _pump();
}

bool BranchSender::isIdle() const {
    return m_status.enabled && !m_inFlight && m_confirmed >= m_source.lastNumber();
}

void BranchSender::_updateWaiting() {
    const qint64 on = m_confirmed >= 0 ? m_confirmed : m_lastKnown;
    m_status.waiting = std::max<qint64>(0, m_source.lastNumber() - on);
}

void BranchSender::_pump() {
    if (!m_link || m_inFlight || m_retry.isActive())
        return;
    BranchLink* link = m_link;
    if (m_confirmed < 0) {
        m_inFlight = true;
        QMetaObject::invokeMethod(link, &BranchLink::query, Qt::QueuedConnection);
        return;
    }
    const QList<JournalEntry> batch = m_source.entriesAfter(m_confirmed, m_batchSize);
    if (batch.isEmpty()) {
        _updateWaiting();
        Q_EMIT caughtUp();
        return;
    }
    m_inFlight = true;
    const QString rows = BranchRows::batch(batch);
    const qint64 last = batch.last().number;
    QMetaObject::invokeMethod(
        link, [link, rows, last] { link->send(rows, last); }, Qt::QueuedConnection);
}

void BranchSender::_onReady(quint64 generation, qint64 lastNumber, const QDateTime& at) {
    if (generation != m_generation)
        return;
    m_inFlight = false;
    m_confirmed = lastNumber;
    m_lastKnown = lastNumber;
    if (at.isValid())
        m_status.lastSent = at;
    m_status.connected = true;
    m_status.error = PgError{};
    m_backoff = 0;
    _updateWaiting();
    Q_EMIT statusChanged();
    _pump();
}

void BranchSender::_onSent(quint64 generation, qint64 lastNumber, const QDateTime& at) {
    if (generation != m_generation)
        return;
    m_inFlight = false;
    m_confirmed = std::max(m_confirmed, lastNumber);
    m_lastKnown = m_confirmed;
    m_status.lastSent = at;
    m_status.connected = true;
    m_status.error = PgError{};
    m_backoff = 0;
    _updateWaiting();
    Q_EMIT statusChanged();
    _pump();
}

void BranchSender::_onFailed(quint64 generation, int kind, const QString& message) {
    if (generation != m_generation)
        return;
    m_inFlight = false;
    // Whether the last batch arrived is unknown: ask again before sending.
    m_confirmed = -1;
    const PgError error{static_cast<PgError::Kind>(kind), message, {}};
    // Logged once per change, not at every retry.
    if (m_status.error.kind != error.kind || m_status.error.message != error.message)
        qCWarning(lcBranches).noquote() << u"⚠️ head office: %1"_s.arg(message);
    m_status.error = error;
    m_status.connected = false;
    _updateWaiting();
    Q_EMIT statusChanged();
    const qint64 delay =
        std::min<qint64>(kMaxRetryMs, qint64(m_retryInterval) << std::min(m_backoff, 16));
    ++m_backoff;
    m_retry.start(static_cast<int>(delay));
}
