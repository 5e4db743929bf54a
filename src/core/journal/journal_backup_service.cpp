#include "core/journal/journal_backup_service.h"

#include "core/common/log.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/journal/sqlite_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

using namespace Qt::StringLiterals;

JournalBackupService::JournalBackupService(Journal& journal, QObject* parent)
    : QObject(parent), m_journal(journal) {
    connect(&journal, &Journal::appended, this, [this](const JournalEntry& e) {
        if (e.type == JournalEntry::Type::Close)
            copyAfterClose(e);
    });
    connect(&m_timer, &QTimer::timeout, this, &JournalBackupService::refreshIfDue);
    const QFileInfo hourly(QDir(journal.backupFolder()).filePath(JournalBackups::hourlyName));
    if (hourly.exists())
        m_lastCopy = LocalDateTime::fromQDateTime(hourly.lastModified());
}

JournalBackupService::~JournalBackupService() = default;

void JournalBackupService::start(int checkMs) {
    m_timer.start(checkMs);
}

QString JournalBackupService::work(SqliteDb& from, const QString& folder, qint64 closeNumber) {
    try {
        if (closeNumber > 0) {
            // The whole file is checked once a day; a damaged journal is not
            // copied over good copies.
            const QString check = from.text("PRAGMA integrity_check");
            if (check != u"ok"_s)
                throw SqliteError(11, u"integrity_check: "_s + check.left(200));
            JournalBackups::writeCloseCopy(from, folder, closeNumber);
        } else {
            JournalBackups::writeHourlyCopy(from, folder);
        }
    } catch (const SqliteError& e) {
        qCCritical(lcJournal).noquote()
            << QString(u"❌ فشل نسخ سجل المبيعات: "_s + folder + u": "_s + e.message());
        return e.reason();
    }
    return {};
}

bool JournalBackupService::run(qint64 closeNumber) {
    if (!m_journal.database()) {
        finished(m_journal.openError().isEmpty() ? u"سجل المبيعات غير مفتوح"_s
                                                 : m_journal.openError(),
                 m_copiedNumber);
        return false;
    }
    const QString folder = m_journal.backupFolder();
    const qint64 number = m_journal.lastNumber();
    if (!m_background) {
        const QString error = work(*m_journal.database(), folder, closeNumber);
        finished(error, number);
        return error.isEmpty();
    }
    if (m_busy) {
        // A close's copy waits for the copy under way; an hourly one is dropped.
        if (closeNumber > 0)
            m_pendingClose = closeNumber;
        return true;
    }
    m_busy = true;
    const QString file = m_journal.path();
    QPointer<JournalBackupService> self(this);
    QThread* worker = QThread::create([self, file, folder, closeNumber, number] {
        QString error;
        try {
            SqliteDb from(file, SqliteDb::Mode::OpenExisting);
            error = work(from, folder, closeNumber);
        } catch (const SqliteError& e) {
            error = e.reason();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, error, number] {
                if (self)
                    self->finished(error, number);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
    return true;
}

void JournalBackupService::finished(const QString& error, qint64 copiedNumber) {
    m_busy = false;
    if (error.isEmpty()) {
        m_lastCopy = LocalDateTime::now();
        m_copiedNumber = copiedNumber;
    }
    if (error != m_lastError) {
        m_lastError = error;
        Q_EMIT statusChanged();
    }
    Q_EMIT copyFinished(error.isEmpty());
    if (m_pendingClose > 0) {
        const qint64 close = m_pendingClose;
        m_pendingClose = 0;
        run(close);
    }
}

bool JournalBackupService::copyAfterClose(const JournalEntry& close) {
    return run(close.number);
}

bool JournalBackupService::copyHourly() {
    return run(0);
}

void JournalBackupService::refreshIfDue() {
    if (!m_journal.isLoaded() || m_busy || m_journal.lastNumber() == 0 ||
        m_journal.lastNumber() == m_copiedNumber)
        return;
    if (m_lastCopy && LocalDateTime::now() - *m_lastCopy < std::chrono::milliseconds(hourMs))
        return;
    copyHourly();
}
