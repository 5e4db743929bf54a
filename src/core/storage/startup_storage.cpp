#include "core/storage/startup_storage.h"

#include "core/common/log.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box.h"
#include "core/storage/process_alive_check.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <string>

#include <windows.h>
#endif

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

// The state boxes: a new one per run, never read back by a later run.
bool isStateBoxLog(const QString& name) {
    return name.endsWith(Box::logExtension()) &&
           (name.startsWith(u"safedevicesbox_"_s) || name.startsWith(u"emergencybox_"_s));
}

// The copy holds the original's bytes: both read through a small buffer,
// whatever their size.
bool sameBytes(const QString& a, const QString& b) {
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    for (;;) {
        const QByteArray x = fa.read(chunk);
        const QByteArray y = fb.read(chunk);
        if (x != y || fa.error() != QFileDevice::NoError || fb.error() != QFileDevice::NoError)
            return false;
        if (x.isEmpty())
            return true;
    }
}

// Where a copy from the source stopped.
enum class CopyResult { Copied, SourceUnusable, Failed };

#ifndef Q_OS_WIN
QString osError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One file, never through a link at either end, private to the owner, on
// the disk when it returns Copied (the folder's entry is flushed after the
// copy). SourceUnusable: the original itself cannot be read, a retry would
// meet the same.
CopyResult copyFile(const QString& from, const QString& to, QString* why) {
    // Not blocking: a pipe or device put in a box's place must not hang the start.
    const int in =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) {
        *why = u"unreadable: "_s + osError();
        return CopyResult::SourceUnusable;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = u"not a regular file"_s;
        ::close(in);
        return CopyResult::SourceUnusable;
    }
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        *why = osError();
        ::close(in);
        return CopyResult::Failed;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = osError();
            ok = false;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *why = osError();
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // Only what the start wrote is flushed, never the whole file system: a
    // disk busy with other programs' writes would hold the first frame.
    if (ok && ::fsync(out) != 0) {
        *why = osError();
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        *why = osError();
        ok = false;
    }
    return ok ? CopyResult::Copied : CopyResult::Failed;
}

// The folder's entries of the files the copy made.
void flushFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#else
CopyResult copyFile(const QString& from, const QString& to, QString* why) {
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = u"unreadable: "_s + file.errorString();
        return CopyResult::SourceUnusable;
    }
    file.close();
    if (!file.copy(to)) {
        *why = file.errorString();
        return CopyResult::Failed;
    }
    // The copy is flushed before the folder it came from may be removed.
    const std::wstring path =
        QDir::toNativeSeparators(QFileInfo(to).absoluteFilePath()).toStdWString();
    const HANDLE copied = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool flushed = copied != INVALID_HANDLE_VALUE && ::FlushFileBuffers(copied);
    if (copied != INVALID_HANDLE_VALUE)
        ::CloseHandle(copied);
    if (flushed)
        return CopyResult::Copied;
    *why = u"cannot flush the copy: "_s + to;
    return CopyResult::Failed;
}
void flushFolder(const QString&) {}
#endif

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
    m_copy = copyFromNewestDirectory();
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
    if (!m_copy.complete()) {
        // No check file and nothing removed: the earlier folder stays the
        // source of the next start. The folder must still take a file.
        qCCritical(lcStorage).noquote()
            << QString(u"❌ نسخ البيانات غير مكتمل، بقي المجلد السابق مصدراً: "_s + m_copy.source +
                       u": "_s + m_copy.failed.join(u"; "_s));
        const QString probe = QString(processDirectory() + u"/.write-check"_s);
        QFile file(probe);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write("ok\n") == 3 && file.flush();
        const QString why = QString(probe + u": "_s + file.errorString());
        file.close();
        file.remove();
        if (!written) {
            if (err)
                *err = why;
            removeRefusedOwnDirectory();
            return false;
        }
        return true;
    }
    if (!writeCheckFile(err)) {
        removeRefusedOwnDirectory();
        return false;
    }
    removeEndedProcessDirectories();
    // Temporary files of whole-file writes cut short by a crash.
    atomicfile::removeStaleTempFiles(m_workDir);
    return true;
}

void StartupStorage::createDirectories() {
    QDir root(m_workDir);
    // The program's own folders are their owner's alone, whatever the umask.
    const auto privateFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& dir : {dataDirectory(), processDirectory()}) {
        const bool existed = QFileInfo::exists(dir) || QFileInfo(dir).isSymLink();
        if (!existed && !root.mkpath(dir))
            qCWarning(lcStorage).noquote() << QString(u"تحذير: تعذر إنشاء المجلد: "_s + dir);
        else if (!existed && dir == processDirectory())
            m_madeOwnDirectory = true;
        if (QFileInfo(dir).isDir() && !QFileInfo(dir).isSymLink())
            QFile::setPermissions(dir, privateFolder);
    }
}

StartupStorage::CopyOutcome StartupStorage::copyFromNewestDirectory() {
    CopyOutcome outcome;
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
            return outcome;
        outcome.source = source;

        qCInfo(lcStorage).noquote() << QString(u"نسخ البيانات من: "_s + source);
        // Links are listed too: a box that is a link cannot be copied (it is
        // never followed) and must count as missing, not pass unseen.
        const auto files = QDir(source).entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                                          QDir::Dirs | QDir::NoDotAndDotDot,
                                                      QDir::Unsorted);
        // Of the state boxes only the newest that holds anything goes on.
        QString newestStateBox;
        QDateTime newestStateTime;
        for (const QFileInfo& fi : files) {
            if (fi.isSymLink() || !fi.isFile() || !isStateBoxLog(fi.fileName()) || fi.size() == 0)
                continue;
            if (newestStateBox.isEmpty() || fi.lastModified() > newestStateTime) {
                newestStateBox = fi.fileName();
                newestStateTime = fi.lastModified();
            }
        }
        QStringList targets;
        for (const QFileInfo& fi : files) {
            const QString name = fi.fileName();
            // The check file is this run's own, written once the copy is done.
            if (name.endsWith(u".lock"_s) || name == checkFileName)
                continue;
            const bool boxLog = name.endsWith(Box::logExtension());
            if (!fi.isSymLink() && fi.isDir() && !boxLog)
                continue;
            const bool plain = !fi.isSymLink() && fi.isFile();
            if (isStateBoxLog(name) && name != newestStateBox && plain &&
                fi.size() <= Box::maxLogBytes)
                continue;
            const QString target = QString(own + u'/' + name);
            // What no later start could copy either is set aside, named, so
            // that this start completes and the newest data goes on from here.
            QString unusable;
            if (fi.isSymLink())
                unusable = u"a link"_s;
            else if (fi.isDir())
                unusable = u"a folder"_s;
            else if (boxLog && fi.size() > Box::maxLogBytes)
                unusable = u"%1 bytes, larger than any box"_s.arg(fi.size());
            else if (boxLog && fi.size() == 0 && !isStateBoxLog(name))
                // Written at its first opening by this program: empty is damage.
                unusable = u"empty"_s;
            QString why;
            if (unusable.isEmpty()) {
                if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                    QFile::remove(target);
                const CopyResult copied = copyFile(fi.absoluteFilePath(), target, &why);
                if (copied == CopyResult::Copied) {
                    targets << name;
                    continue;
                }
                if (copied == CopyResult::SourceUnusable)
                    unusable = why;
            }
            QFile::remove(target);
            if (!unusable.isEmpty()) {
                const QString aside = setAside(fi.absoluteFilePath(), &why);
                if (!aside.isEmpty()) {
                    qCWarning(lcStorage).noquote() << QString(
                        u"⚠️ ملف من التشغيل السابق حُفظ جانباً: "_s +
                        name + u": "_s + unusable + u" → "_s + aside);
                    outcome.keptAside << QString(name + u": "_s + unusable + u": "_s + aside);
                    continue;
                }
                why = unusable + u"; not set aside: "_s + why;
            }
            qCWarning(lcStorage).noquote()
                << QString(u"تحذير عند نسخ الملف: "_s + name + u": "_s + why);
            outcome.failed << QString(name + u": "_s + why);
        }
        if (!targets.isEmpty())
            flushFolder(own);
        // Checked against the source before anything is deleted.
        for (const QString& name : std::as_const(targets)) {
            const QFileInfo from(QString(source + u'/' + name));
            const QFileInfo to(QString(own + u'/' + name));
            QString why;
            if (!to.exists() || to.size() != from.size()) {
                why = u"the copy has %1 bytes of %2"_s.arg(to.exists() ? to.size() : 0)
                          .arg(from.size());
            } else if (!sameBytes(from.absoluteFilePath(), to.absoluteFilePath())) {
                why = u"the copy's bytes differ from the original's"_s;
            }
            if (why.isEmpty()) {
                outcome.copied << name;
                qCInfo(lcStorage).noquote() << QString(u"تم نسخ الملف: "_s + name);
            } else {
                QFile::remove(to.absoluteFilePath());
                qCWarning(lcStorage).noquote()
                    << QString(u"تحذير عند نسخ الملف: "_s + name + u": "_s + why);
                outcome.failed << QString(name + u": "_s + why);
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند نسخ البيانات: "_s + QString::fromUtf8(e.what()));
        outcome.failed << QString::fromUtf8(e.what());
    }
    return outcome;
}

QString StartupStorage::setAside(const QString& path, QString* why) const {
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    const QString base =
        QString(m_workDir + u'/' + QFileInfo(path).fileName() + u".unreadable-"_s + stamp);
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QString(base + u'-' + QString::number(n));
    // Moved, never read or followed: a link stays a link, a pipe a pipe.
    if (!QDir().rename(path, aside)) {
        *why = u"cannot be moved to "_s + aside;
        return {};
    }
    // The file aside is the only copy of what it holds, and the cashier is
    // told where it is: its new name must outlast a power cut.
    QString unflushed;
    if (!atomicfile::flushFolder(m_workDir, &unflushed) ||
        !atomicfile::flushFolder(QFileInfo(path).absolutePath(), &unflushed))
        qCWarning(lcStorage).noquote() << unflushed;
    return aside;
}

QString StartupStorage::keptAsideMessage(const CopyOutcome& copy) {
    QStringList lines;
    for (const QString& k : copy.keptAside)
        lines << QDir::toNativeSeparators(k.section(u": "_s, -1));
    return u"تعذر نسخ بعض ملفات التشغيل السابق (تالفة أو ليست ملفات عادية) فحُفظت جانباً كما "
           "هي في:\n%1\nوبدأ البرنامج بدونها: راجع الحجوزات والبيانات."_s.arg(lines.join(u'\n'));
}

QString StartupStorage::incompleteCopyMessage(const CopyOutcome& copy) {
    QStringList names;
    for (const QString& f : copy.failed)
        names << f.section(u": "_s, 0, 0);
    return u"تعذر نسخ بعض بيانات التشغيل السابق عند بدء البرنامج:\n%1\n\n"
           "لم يُحذف شيء: بقيت النسخة السابقة كما هي في\n%2\n"
           "وسيُعاد النسخ منها في التشغيل القادم. تأكد من وجود مساحة كافية على القرص "
           "ومن صلاحيات الملفات، ثم أعد تشغيل البرنامج."_s.arg(
               names.join(u"، "_s), QDir::toNativeSeparators(copy.source));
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
    // Made new: a link left at the name is removed, never written through.
    if (file.exists() || QFileInfo(path).isSymLink())
        file.remove();
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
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
            // What an earlier start did not finish removing.
            if (name.startsWith(removingPrefix) && !fi.isSymLink()) {
                QString why;
                if (!removeTree(fi.absoluteFilePath(), &why))
                    qCWarning(lcStorage).noquote() << QString(
                        u"تحذير عند حذف مجلد قديم: "_s + fi.absoluteFilePath() + u": "_s + why);
                continue;
            }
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
            // Emptied under its own name, a folder cut short by a crash or a
            // power cut would be the newest one by its time at the next start,
            // and its remains would be copied over the real newest data. It is
            // renamed out of the candidates first, durably.
            const QString doomed = QString(m_workDir + u'/' + removingPrefix + name);
            if (!QDir().rename(fi.absoluteFilePath(), doomed) ||
                !atomicfile::flushFolder(m_workDir, &why)) {
                if (why.isEmpty())
                    why = u"cannot rename the folder"_s;
                qCWarning(lcStorage).noquote() << QString(u"تحذير عند حذف مجلد قديم: "_s +
                                                          fi.absoluteFilePath() + u": "_s + why);
                continue;
            }
            if (!removeTree(doomed, &why)) {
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

void StartupStorage::removeRefusedOwnDirectory() {
    // Only a folder this start made: it holds copies of the earlier folder,
    // which stays the source of the next start, and would be left forever.
    if (!m_madeOwnDirectory)
        return;
    QString why;
    if (removeTree(processDirectory(), &why))
        qCInfo(lcStorage).noquote()
            << QString(u"🗑️ حُذف مجلد التشغيل الذي رُفض بدؤه: "_s +
                       processDirectory());
    else
        qCWarning(lcStorage).noquote()
            << QString(u"تحذير عند حذف مجلد قديم: "_s + processDirectory() + u": "_s + why);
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
