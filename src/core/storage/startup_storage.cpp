#include "core/storage/startup_storage.h"

#include "core/common/log.h"
#include "core/storage/atomic_file.h"
#include "core/storage/process_alive_check.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The id in a folder name, only when the rest of the name is a plain decimal
// number that can be a process id.
std::optional<qint64> pidFromName(const QString& name) {
    const QString rest = name.mid(StartupStorage::processDirPrefix.size());
    if (rest.isEmpty() || rest.size() > 18)
        return std::nullopt;
    for (const QChar c : rest)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 pid = rest.toLongLong();
    if (pid <= 0 || pid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return pid;
}

} // namespace

StartupStorage::StartupStorage(QString workingDir, qint64 pid, const ProcessAliveCheck* alive)
    : m_workDir(QDir(workingDir).absolutePath()), m_pid(pid), m_alive(alive) {
    if (!m_alive) {
        m_ownAlive = makeSystemProcessAliveCheck();
        m_alive = m_ownAlive.get();
    }
}

StartupStorage::~StartupStorage() = default;

QString StartupStorage::dataDirectory() const {
    return QString(m_workDir + u"/data"_s);
}

QString StartupStorage::processDirectory() const {
    return QString(m_workDir + u'/' + processDirPrefix + QString::number(m_pid));
}

bool StartupStorage::prepare(const std::function<void()>& closeAllBoxes,
                             const std::function<void(const QString&)>& openStore, QString* err) {
    createDirectories();
    copyFromNewestDirectory();
    try {
        if (closeAllBoxes)
            closeAllBoxes();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند إغلاق الصناديق: "_s + QString::fromUtf8(e.what()));
    }
    if (openStore)
        openStore(processDirectory());
    qCInfo(lcStorage).noquote() << QString(u"📂 مجلد التخزين الآمن: "_s + processDirectory());
    qCInfo(lcStorage).noquote() << QString(u"🆔 Process ID الحالي: "_s + QString::number(m_pid));
    qCInfo(lcStorage).noquote() << u"📁 المجلد الجديد منفصل تماماً عن المجلد القديم!"_s;
    if (!writeCheckFile(err))
        return false;
    removeEndedProcessDirectories();
    // Temporary files of whole-file writes cut short by a crash.
    atomicfile::removeStaleTempFiles(m_workDir);
    return true;
}

void StartupStorage::createDirectories() {
    QDir root(m_workDir);
    if (!QFileInfo::exists(dataDirectory()) && !root.mkpath(dataDirectory()))
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير: تعذر إنشاء المجلد: "_s + dataDirectory());
    if (!QFileInfo::exists(processDirectory()) && !root.mkpath(processDirectory()))
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير: تعذر إنشاء المجلد: "_s + processDirectory());
}

void StartupStorage::copyFromNewestDirectory() {
    try {
        const QString own = processDirectory();
        // A run writes its check file only once its own copy is complete: a
        // folder without one was cut short (a kill during start-up) and may
        // miss files that only the older folders still hold. Such a folder is
        // the source only when no folder is complete.
        QString source;
        QDateTime newest;
        QString complete;
        QDateTime newestComplete;
        // Linked folders are never used: they may lead out of the working folder.
        const auto dirs = QDir(m_workDir).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
        const QFileInfo ownInfo(own);
        for (const QFileInfo& fi : dirs) {
            if (!fi.absoluteFilePath().contains(processDirPrefix))
                continue;
            // This run's folder was made a moment ago and is always the
            // newest; the copy must come from an earlier run.
            if (fi == ownInfo)
                continue;
            const QDateTime modified = fi.lastModified();
            if (!modified.isValid()) {
                qCWarning(lcStorage).noquote()
                    << QString(u"تحذير عند فحص المجلد: "_s + fi.absoluteFilePath());
                continue;
            }
            if (source.isEmpty() || modified > newest) {
                source = fi.absoluteFilePath();
                newest = modified;
            }
            if (QFileInfo::exists(QDir(fi.absoluteFilePath()).filePath(checkFileName)) &&
                (complete.isEmpty() || modified > newestComplete)) {
                complete = fi.absoluteFilePath();
                newestComplete = modified;
            }
        }
        if (!complete.isEmpty())
            source = complete;
        if (source.isEmpty() && QFileInfo(dataDirectory()).isDir())
            source = dataDirectory();
        if (source.isEmpty())
            return;

        qCInfo(lcStorage).noquote() << QString(u"نسخ البيانات من: "_s + source);
        const auto files = QDir(source).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted);
        for (const QFileInfo& fi : files) {
            const QString name = fi.fileName();
            // The check file is this run's own, written once the copy is done.
            if (name.endsWith(u".lock"_s) || name == checkFileName)
                continue;
            const QString target = QString(own + u'/' + name);
            if (QFileInfo::exists(target))
                QFile::remove(target);
            QFile file(fi.absoluteFilePath());
            if (file.copy(target))
                qCInfo(lcStorage).noquote() << QString(u"تم نسخ الملف: "_s + name);
            else
                qCWarning(lcStorage).noquote()
                    << QString(u"تحذير عند نسخ الملف: "_s + name + u": "_s + file.errorString());
        }
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند نسخ البيانات: "_s + QString::fromUtf8(e.what()));
    }
}

bool StartupStorage::writeCheckFile(QString* err) {
    const QString path = QString(processDirectory() + u'/' + checkFileName);
    const QByteArray text =
        QString(u"Box store initialized at: "_s +
                QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s))
            .toUtf8();
    // The file only proves that the folder takes a new file and its bytes;
    // it holds nothing to keep, so it is not flushed to the disk (which cost
    // about a tenth of a second before the first screen on a busy disk).
    QString why;
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(text) == text.size() && file.flush();
    if (!written)
        why = QString(path + u": "_s + file.errorString());
    file.close();
    if (written && file.error() != QFileDevice::NoError)
        why = QString(path + u": "_s + file.errorString());
    if (!why.isEmpty()) {
        qCCritical(lcStorage).noquote() << QString(u"❌ فشل التحقق من المجلد الآمن: "_s + why);
        if (err)
            *err = why;
        return false;
    }
    qCInfo(lcStorage).noquote() << u"✅ تم التحقق من عمل المجلد الآمن"_s;
    return true;
}

void StartupStorage::removeEndedProcessDirectories() {
    try {
        const QFileInfo own(processDirectory());
        const auto dirs = QDir(m_workDir).entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& fi : dirs) {
            const QString name = fi.fileName();
            if (!fi.absoluteFilePath().contains(processDirPrefix) ||
                !name.startsWith(processDirPrefix))
                continue;
            if (fi == own || name == own.fileName())
                continue;
            const auto pid = pidFromName(name);
            if (!pid || *pid == m_pid)
                continue;

            const std::optional<bool> running = m_alive->isRunning(*pid);
            if (running && *running)
                continue;
            QString why;
            if (!removeTree(fi.absoluteFilePath(), &why)) {
                qCWarning(lcStorage).noquote() << QString(u"تحذير عند حذف مجلد قديم: "_s +
                                                          fi.absoluteFilePath() + u": "_s + why);
                continue;
            }
            if (running)
                qCInfo(lcStorage).noquote()
                    << QString(u"تم حذف مجلد من process منتهي: "_s + fi.absoluteFilePath());
            else
                qCInfo(lcStorage).noquote()
                    << QString(u"تم حذف مجلد قديم: "_s + fi.absoluteFilePath());
        }
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند تنظيف المجلدات القديمة: "_s + QString::fromUtf8(e.what()));
    }
}

bool StartupStorage::removeTree(const QString& path, QString* err) {
    const QFileInfo top(path);
    // A link is removed as a link; its target is never entered.
    if (top.isSymLink() || !top.isDir()) {
        QFile link(path);
        if (link.remove())
            return true;
        if (err)
            *err = link.errorString();
        return false;
    }
    const auto entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        if (!removeTree(fi.absoluteFilePath(), err))
            return false;
    }
    if (!QDir().rmdir(path)) {
        if (err)
            *err = u"cannot remove the folder "_s + path;
        return false;
    }
    return true;
}
