#include "core/storage/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <set>

#ifdef Q_OS_WIN
#include <QRandomGenerator>

#include <algorithm>
#include <string>
#include <utility>

#include <windows.h>
#else
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#endif

namespace atomicfile {

namespace {

// The order batches were made in, across threads.
struct Turns {
    std::mutex lock;
    std::condition_variable changed;
    quint64 next = 0;
    quint64 serving = 0;
    std::set<quint64> ended;
};

Turns& turns() {
    static Turns t;
    return t;
}

quint64 takeTicket() {
    Turns& t = turns();
    const std::lock_guard guard(t.lock);
    return t.next++;
}

void waitForTurn(quint64 ticket) {
    Turns& t = turns();
    std::unique_lock guard(t.lock);
    t.changed.wait(guard, [&] { return t.serving == ticket; });
}

} // namespace

void Batch::keepOrder() {
    if (!std::exchange(m_ordered, true))
        m_ticket = takeTicket();
}

void Batch::endTurn() {
    if (!m_ordered || std::exchange(m_turnEnded, true))
        return;
    Turns& t = turns();
    {
        const std::lock_guard guard(t.lock);
        t.ended.insert(m_ticket);
        while (t.ended.erase(t.serving))
            ++t.serving;
    }
    t.changed.notify_all();
}

void Batch::tell() {
    for (auto& [done, outcome] : std::exchange(m_told, {}))
        done(outcome.first, outcome.second);
}

#ifdef Q_OS_WIN

using namespace Qt::StringLiterals;

namespace {

// A path the wide-character calls take whatever its length ("\\?\" form).
std::wstring longPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (native.startsWith(u"\\\\"_s))
        return QString(u"\\\\?\\UNC\\"_s + native.mid(2)).toStdWString();
    return QString(u"\\\\?\\"_s + native).toStdWString();
}

QString systemError(const char* what, const QString& path) {
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString reason = text ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    if (text)
        ::LocalFree(text);
    return QString(QString::fromUtf8(what) + u": "_s + path + u" ("_s + reason + u')');
}

} // namespace

// The bytes go to a new file beside the target and are flushed
// (FlushFileBuffers) before MoveFileEx puts it in the target's place; with
// MOVEFILE_WRITE_THROUGH the call returns only once the rename is on the
// disk, so a power cut after "saved" brings back neither the old file nor
// an empty one.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    const QString target = info.absoluteFilePath();
    HANDLE file = INVALID_HANDLE_VALUE;
    QString temp;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = info.absolutePath() + u"/."_s + info.fileName() + QLatin1String(tempMarker) +
               QString::number(QRandomGenerator::global()->generate() & 0xffffff, 36);
        file = ::CreateFileW(longPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    const auto fail = [&](const char* what, const QString& name) {
        if (error)
            *error = systemError(what, name);
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        ::DeleteFileW(longPath(temp).c_str());
        return false;
    };
    if (file == INVALID_HANDLE_VALUE)
        return fail("cannot create temporary file", info.absolutePath());
    for (qsizetype done = 0; done < bytes.size();) {
        const DWORD piece = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 1 << 24));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.constData() + done, piece, &written, nullptr) || written == 0)
            return fail("cannot write", path);
        done += written;
    }
    // The data must be on the disk before the new name points at it.
    if (!::FlushFileBuffers(file))
        return fail("cannot flush", path);
    const HANDLE flushed = std::exchange(file, INVALID_HANDLE_VALUE);
    if (!::CloseHandle(flushed))
        return fail("cannot close", path);
    if (!::MoveFileExW(longPath(temp).c_str(), longPath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("cannot replace", path);
    return true;
}

Batch::Batch() = default;

// Each file is replaced, flushed, when added, so a batch dropped uncommitted
// has written its files all the same.
Batch::~Batch() {
    for (File& f : m_files)
        finish(f, true);
    endTurn();
    tell();
}

bool Batch::add(const QString& path, const QByteArray& bytes, Done done, bool required) {
    Q_UNUSED(required);
    File f;
    f.path = path;
    f.done = std::move(done);
    const bool written = writeFile(path, bytes, &f.error);
    if (!written) {
        finish(f, false);
        return false;
    }
    m_files.push_back(std::move(f));
    return true;
}

bool Batch::commit() {
    if (m_ordered)
        waitForTurn(m_ticket);
    for (File& f : m_files)
        finish(f, true);
    m_files.clear();
    endTurn();
    return true;
}

#else

namespace {

QString systemError(const char* what, const QString& path) {
    return QString(QString::fromUtf8(what) + QStringLiteral(": ") + path + QStringLiteral(" (") +
                   QString::fromLocal8Bit(std::strerror(errno)) + u')');
}

} // namespace

int SystemCalls::makeTemporary(char* pathTemplate) {
    return ::mkstemp(pathTemplate);
}

long SystemCalls::write(int fd, const void* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
}

int SystemCalls::startWriteback(int fd) {
#ifdef Q_OS_LINUX
    return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    return 0;
#endif
}

int SystemCalls::flushData(int fd) {
    return ::fdatasync(fd);
}

int SystemCalls::setMode(int fd, unsigned mode) {
    return ::fchmod(fd, static_cast<mode_t>(mode));
}

int SystemCalls::close(int fd) {
    return ::close(fd);
}

int SystemCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int SystemCalls::unlink(const char* path) {
    return ::unlink(path);
}

int SystemCalls::openDirectory(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int SystemCalls::flush(int fd) {
    return ::fsync(fd);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    SystemCalls real;
    return writeFile(path, bytes, error, real);
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error, SystemCalls& sys) {
    Batch batch(sys);
    QString why;
    const bool written =
        batch.add(path, bytes, [&why](bool, const QString& e) { why = e; }) && batch.commit();
    if (!written && error)
        *error = why;
    return written;
}

Batch::Batch() : m_own(std::make_unique<SystemCalls>()) {
    m_calls = m_own.get();
}

Batch::Batch(SystemCalls& calls) : m_calls(&calls) {}

Batch::~Batch() {
    // Never committed: the files stay as they were.
    for (File& f : m_files) {
        if (f.fd >= 0)
            m_calls->close(f.fd);
        m_calls->unlink(f.temp.constData());
        finish(f, false);
    }
    endTurn();
    tell();
}

bool Batch::add(const QString& path, const QByteArray& bytes, Done done, bool required) {
    SystemCalls& sys = *m_calls;
    const QFileInfo info(path);
    File f;
    f.path = path;
    f.required = required;
    f.done = std::move(done);
    f.target = QFile::encodeName(info.absoluteFilePath());
    f.folder = QFile::encodeName(info.absolutePath());
    f.temp = QFile::encodeName(QString(info.absolutePath() + u'/' + u'.' + info.fileName() +
                                       QLatin1String(tempMarker) + QStringLiteral("XXXXXX")));

    f.fd = sys.makeTemporary(f.temp.data());
    if (f.fd < 0) {
        f.error = systemError("cannot create temporary file", info.absolutePath());
        finish(f, false);
        return false;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const long n = sys.write(f.fd, p, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            f.error = systemError("cannot write", path);
            sys.close(f.fd);
            sys.unlink(f.temp.constData());
            finish(f, false);
            return false;
        }
        p += n;
        left -= n;
    }
    // The disk starts on these bytes now, while the other files are made, so
    // that one flush below finds all of them written.
    sys.startWriteback(f.fd);
    m_files.push_back(std::move(f));
    return true;
}

bool Batch::commit() {
    if (m_ordered)
        waitForTurn(m_ticket);
    struct EndTurn {
        Batch* batch;
        ~EndTurn() { batch->endTurn(); }
    } endTurn{this};
    SystemCalls& sys = *m_calls;
    bool all = true;
    auto fail = [&](File& f, const char* what) {
        f.error = systemError(what, f.path);
        sys.unlink(f.temp.constData());
        finish(f, false);
        all = false;
    };
    std::vector<File*> flushed;
    bool requiredFailed = false;
    for (File& f : m_files) {
        // The data must be on the disk before the new name points at it, or a
        // power cut right after the rename could leave an empty file.
        const int fd = std::exchange(f.fd, -1);
        if (sys.flushData(fd) != 0) {
            const int flushError = errno;
            sys.close(fd);
            errno = flushError;
            fail(f, "cannot flush");
            requiredFailed = requiredFailed || f.required;
            continue;
        }
        // The lounge's data is its owner's alone, whatever the umask.
        sys.setMode(fd, 0600);
        if (sys.close(fd) != 0) {
            fail(f, "cannot close");
            requiredFailed = requiredFailed || f.required;
            continue;
        }
        flushed.push_back(&f);
    }
    if (requiredFailed) {
        // The others must not reach their names without it.
        for (File* f : flushed) {
            errno = EIO;
            fail(*f, "not replaced, a file it goes with was not written");
        }
        flushed.clear();
    }
    std::vector<QByteArray> folders;
    std::vector<File*> renamed;
    for (File* f : flushed) {
        if (sys.rename(f->temp.constData(), f->target.constData()) != 0) {
            fail(*f, "cannot replace");
            continue;
        }
        renamed.push_back(f);
        if (std::find(folders.begin(), folders.end(), f->folder) == folders.end())
            folders.push_back(f->folder);
    }
    // The renames live in the folders' entries: until they reach the disk a
    // power cut may bring the old files back. Each folder is flushed once,
    // after all its renames. A file whose folder could not be flushed is in
    // place but not yet safe from a power cut: it is not reported written,
    // so that nobody is told "saved" too early (the next save tries again).
    // A folder that cannot take a flush at all (EINVAL) has nothing more to
    // give.
    std::vector<std::pair<QByteArray, int>> unflushed;
    for (const QByteArray& folder : folders) {
        const int dirFd = sys.openDirectory(folder.constData());
        int flushError = 0;
        if (dirFd < 0) {
            flushError = errno;
        } else {
            if (sys.flush(dirFd) != 0 && errno != EINVAL && errno != ENOTSUP)
                flushError = errno;
            sys.close(dirFd);
        }
        if (flushError != 0)
            unflushed.emplace_back(folder, flushError);
    }
    for (File* f : renamed) {
        const auto bad = std::find_if(unflushed.begin(), unflushed.end(),
                                      [f](const auto& u) { return u.first == f->folder; });
        if (bad == unflushed.end()) {
            finish(*f, true);
            continue;
        }
        errno = bad->second;
        f->error = systemError("replaced, but its folder could not be flushed", f->path);
        finish(*f, false);
        all = false;
    }
    m_files.clear();
    return all;
}

#endif

// Tells the file's caller its outcome, once (or keeps it for tell()).
void Batch::finish(File& file, bool written) {
    if (Done done = std::move(file.done)) {
        file.done = nullptr;
        if (m_tellLater)
            m_told.emplace_back(std::move(done), std::make_pair(written, file.error));
        else
            done(written, file.error);
    }
}

bool renameOver(const QString& from, const QString& to, QString* error) {
#ifdef Q_OS_WIN
    if (::MoveFileExW(longPath(QFileInfo(from).absoluteFilePath()).c_str(),
                      longPath(QFileInfo(to).absoluteFilePath()).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
#endif
    if (error)
        *error = systemError("cannot rename", from + QStringLiteral(" -> ") + to);
    return false;
}

bool flushFolder(const QString& dir, QString* error) {
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
    Q_UNUSED(error);
    return true;
#else
    const QByteArray path = QFile::encodeName(dir);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = systemError("cannot flush the folder", dir);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
#endif
}

int removeStaleTempFiles(const QString& dir, int minAgeSeconds) {
    const QDir d(dir);
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    int removed = 0;
    const auto entries =
        d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& fi : entries) {
        if (!fi.fileName().contains(QLatin1String(tempMarker)))
            continue;
        if (fi.lastModified() > limit)
            continue;
        if (QFile::remove(fi.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace atomicfile
