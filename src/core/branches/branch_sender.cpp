#include "core/branches/branch_sender.h"

#include "core/branches/branch_rows.h"
#include "core/branches/journal_source.h"

#include <QThread>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRetryMs = 60'000;

} // namespace

BranchSender::BranchSender(JournalSource& source, QObject* parent)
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
    m_staleAnswer = false;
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
            [this, generation](qint64 n, const QDateTime& at, const QList<StoredEntry>& after) {
                _onReady(generation, n, at, after);
            });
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

void BranchSender::notifyReplaced() {
    if (!m_status.enabled)
        return;
    // An answer on its way is about the journal before: it is not used.
    if (m_inFlight)
        m_staleAnswer = true;
    m_confirmed = -1;
    m_lastKnown = 0;
    m_status.confirmed = false;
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
        // Points of the local chain, denser towards its end, where the
        // server's and the journal's usually part.
        const qint64 last = m_source.lastNumber();
        nlohmann::ordered_json probes = nlohmann::ordered_json::array();
        for (qint64 step = 1, n = last; n > 0; n = last - step, step *= 2)
            probes.push_back({{"n", n}, {"h", m_source.hashAt(n).toStdString()}});
        const QString text = QString::fromStdString(probes.dump());
        const QString lastHash = m_source.hashAt(last);
        const int limit = m_batchSize;
        m_inFlight = true;
        QMetaObject::invokeMethod(
            link, [link, text, last, lastHash, limit] { link->query(text, last, lastHash, limit); },
            Qt::QueuedConnection);
        return;
    }
    const QList<StoredEntry> batch = m_source.storedAfter(m_confirmed, m_batchSize);
    if (batch.isEmpty()) {
        _updateWaiting();
        Q_EMIT caughtUp();
        return;
    }
    QString rows;
    try {
        rows = BranchRows::batch(batch, m_source.hashAt(m_confirmed));
    } catch (const std::exception& e) {
        // An entry that does not read is not sent; the journal's own check names it.
        _onFailed(m_generation, int(PgError::Kind::Other),
                  u"entry after %1 does not read: %2"_s.arg(m_confirmed)
                      .arg(QString::fromUtf8(e.what())));
        return;
    }
    m_inFlight = true;
    const qint64 last = batch.last().number;
    QMetaObject::invokeMethod(
        link, [link, rows, last] { link->send(rows, last); }, Qt::QueuedConnection);
}

void BranchSender::_onReady(quint64 generation, qint64 held, const QDateTime& at,
                            const QList<StoredEntry>& after) {
    if (generation != m_generation)
        return;
    m_inFlight = false;
    if (std::exchange(m_staleAnswer, false)) {
        _pump();
        return;
    }
    m_confirmed = held;
    if (!after.isEmpty() && held == m_source.lastNumber()) {
        // Entries the journal lacks and the server holds on its chain: back
        // first, so the numbers after them are new ones.
        const qint64 taken = m_source.takeBack(after);
        m_status.takenBack += taken;
        m_confirmed = m_source.lastNumber();
        if (taken > 0 && after.size() >= m_batchSize)
            m_confirmed = -1; // more may follow: asked again
    }
    m_lastKnown = std::max<qint64>(0, m_confirmed);
    m_status.confirmed = m_confirmed >= 0;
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
    if (std::exchange(m_staleAnswer, false)) {
        _pump();
        return;
    }
    m_status.confirmed = true;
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
    m_staleAnswer = false;
    m_status.confirmed = false;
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
