/*
 * Wraps one operating-system file descriptor, with separate Windows and POSIX code behind the same
 * methods, plus static helpers that work on paths. open sets the descriptor and path that the
 * other member functions use, so it has to succeed before any of them touches the file; close
 * drops the descriptor but keeps the path. Failed system calls are turned into a BoxError carrying
 * the OS error number and the path, through fail or, where lock conflicts must be told apart,
 * directly. Interrupted reads, writes and lock attempts on POSIX are retried instead of reported.
 */
#include "core/storage/box/box_native_file.h"

#include "core/storage/box/box_error.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Converts with the platform's own file name encoding, so the filesystem helpers reach the same
// file as open does for a name outside ASCII.
std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The error code of the last failed C runtime call: errno on POSIX, the
// Windows error behind it on Windows (so that the message comes from the OS).
int lastOsError() {
#ifdef _WIN32
    return static_cast<int>(_doserrno);
#else
    return errno;
#endif
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw BoxError::fromOs(what, path, error);
}

[[noreturn]] void fail(const QString& what, const QString& path, const std::error_code& ec) {
    throw BoxError::fromOs(what, path, ec.value());
}

} // namespace

BoxNativeFile::~BoxNativeFile() {
    close();
}

// Any file held before is closed first, so a failed open leaves the object closed and not on the
// old file. m_fd and m_path are set only once the new descriptor is valid.
void BoxNativeFile::open(const QString& path, Mode mode) {
    close();
#ifdef _WIN32
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (mode) {
    case Mode::Read:
        flags |= _O_RDONLY;
        break;
    case Mode::Append:
        flags |= _O_WRONLY | _O_APPEND | _O_CREAT;
        break;
    case Mode::Truncate:
        flags |= _O_WRONLY | _O_CREAT | _O_TRUNC;
        break;
    case Mode::Write:
        flags |= _O_WRONLY | _O_CREAT;
        break;
    }
    // _SH_DENYNO lets other handles open the file at the same time; exclusion comes only from
    // lockExclusive.
    const int fd = _wsopen(reinterpret_cast<const wchar_t*>(path.utf16()), flags, _SH_DENYNO,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        // A lock file that another process holds cannot even be opened here.
        const int err = lastOsError();
        BoxError e = BoxError::fromOs(u"Cannot open file"_s, path, err);
        // Both codes mean that another handle is in the way, so the error is rebuilt as
        // Kind::Locked with the same message; callers can then tell a busy box from one they may
        // not access.
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION)
            throw BoxError(BoxError::Kind::Locked, e.message());
        throw e;
    }
#else
    // A link put in place of a box file is never written through.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::Append:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    case Mode::Truncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case Mode::Write:
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    // The lounge's data is its owner's alone, whatever the umask; files of
    // earlier versions are made so when next written.
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        fail(u"Cannot open file"_s, path, lastOsError());
    // The 0600 given to open counts only when the call creates the file; this narrows one that
    // already existed. A file opened for reading keeps its permissions.
    if (mode != Mode::Read)
        ::fchmod(fd, 0600);
#endif
    m_fd = fd;
    m_path = path;
}

void BoxNativeFile::close() {
    if (m_fd < 0)
        return;
#ifdef _WIN32
    _close(m_fd);
#else
    ::close(m_fd);
#endif
    // Marks the object closed, which makes a second close, such as the destructor's after an
    // explicit one, do nothing.
    m_fd = -1;
}

qint64 BoxNativeFile::size() const {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(m_fd, &st) != 0)
        fail(u"Cannot retrieve length of file"_s, m_path, lastOsError());
#else
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail(u"Cannot retrieve length of file"_s, m_path, lastOsError());
#endif
    return static_cast<qint64>(st.st_size);
}

// May return fewer bytes than asked even before the end of the file, so a caller that needs all n
// must call again with offset and data moved on.
std::size_t BoxNativeFile::readAt(qint64 offset, char* data, std::size_t n) const {
#ifdef _WIN32
    // No pread in the C runtime: read through the OS handle with an offset.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(m_fd));
    OVERLAPPED ov{};
    // The 64-bit offset is passed as two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    ov.Offset = static_cast<DWORD>(quint64(offset) & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(quint64(offset) >> 32);
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 0x40000000u));
    if (!ReadFile(h, data, want, &got, &ov)) {
        const DWORD err = GetLastError();
        // Starting at or past the end is reported as an error here; returning 0 matches what pread
        // does.
        if (err == ERROR_HANDLE_EOF)
            return 0;
        fail(u"Cannot read file"_s, m_path, static_cast<int>(err));
    }
    return got;
#else
    for (;;) {
        const ssize_t got = ::pread(m_fd, data, n, static_cast<off_t>(offset));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            fail(u"Cannot read file"_s, m_path, lastOsError());
    }
#endif
}

// Loops until everything is taken: if 6 of 10 bytes go out, data moves on by 6 and the last 4 are
// tried again. When a later part fails, the bytes already written stay in the file.
void BoxNativeFile::write(const char* data, std::size_t n) {
    while (n > 0) {
#ifdef _WIN32
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(n, 0x40000000u));
        const int put = _write(m_fd, data, chunk);
        if (put < 0)
            fail(u"Cannot write to file"_s, m_path, lastOsError());
#else
        const ssize_t put = ::write(m_fd, data, n);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            fail(u"Cannot write to file"_s, m_path, lastOsError());
        }
#endif
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

void BoxNativeFile::writeGathered(const Piece* pieces, std::size_t count) {
#ifndef _WIN32
    constexpr std::size_t kMaxPieces = 8;
    // The bound keeps the array on the stack; a longer list falls through to the piece-by-piece
    // loop at the end.
    if (count <= kMaxPieces) {
        iovec iov[kMaxPieces];
        int n = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Empty pieces are dropped, so when all are empty n stays 0 and no system call is
            // made.
            if (pieces[i].size == 0)
                continue;
            iov[n].iov_base = const_cast<char*>(pieces[i].data);
            iov[n].iov_len = pieces[i].size;
            ++n;
        }
        iovec* at = iov;
        while (n > 0) {
            const ssize_t put = ::writev(m_fd, at, n);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                fail(u"Cannot write to file"_s, m_path, lastOsError());
            }
            // The OS took part of it: go on after what it took.
            std::size_t done = static_cast<std::size_t>(put);
            // With pieces of 5, 20 and 4 bytes and 12 written, the first is used up, leaving done
            // at 7; the second then continues 7 bytes in with 13 left. Testing n first keeps at
            // from being read past the last piece.
            while (n > 0 && done >= at->iov_len) {
                done -= at->iov_len;
                ++at;
                --n;
            }
            if (n > 0) {
                at->iov_base = static_cast<char*>(at->iov_base) + done;
                at->iov_len -= done;
            }
        }
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i)
        write(pieces[i].data, pieces[i].size);
}

// In Append mode the next write lands at the new end. In the other modes the file position does
// not move, so writing after a cut below it leaves a gap of zeros.
void BoxNativeFile::truncate(qint64 size) {
#ifdef _WIN32
    if (_chsize_s(m_fd, size) != 0)
        fail(u"Cannot truncate file"_s, m_path, lastOsError());
#else
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        fail(u"Cannot truncate file"_s, m_path, lastOsError());
#endif
}

void BoxNativeFile::sync() {
#ifdef _WIN32
    if (_commit(m_fd) != 0)
        fail(u"Cannot flush file"_s, m_path, lastOsError());
#else
    if (::fsync(m_fd) != 0)
        fail(u"Cannot flush file"_s, m_path, lastOsError());
#endif
}

void BoxNativeFile::lockExclusive() {
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(m_fd));
    OVERLAPPED ov{};
    // The zeroed OVERLAPPED starts the range at byte 0 and the two MAXDWORD halves give the
    // largest length, so the whole file is covered however it grows.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &ov)) {
        const DWORD err = GetLastError();
        BoxError e = BoxError::fromOs(u"lock failed"_s, m_path, static_cast<int>(err));
        throw BoxError(err == ERROR_LOCK_VIOLATION ? BoxError::Kind::Locked : e.kind(),
                       e.message());
    }
#else
    for (;;) {
        // The lock belongs to the open file and ends when it is closed, so the object must stay
        // open for as long as the lock is needed.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno == EINTR)
            continue;
        // Saved at once, because building the error may itself change errno.
        const int err = errno;
        BoxError e = BoxError::fromOs(u"lock failed"_s, m_path, err);
        throw BoxError(err == EWOULDBLOCK ? BoxError::Kind::Locked : e.kind(), e.message());
    }
#endif
}

bool BoxNativeFile::refersToPath() const {
#ifdef _WIN32
    // An open file cannot be deleted here, so the path still names it.
    return true;
#else
    struct stat open;
    struct stat named;
    if (::fstat(m_fd, &open) != 0 || ::stat(QFile::encodeName(m_path).constData(), &named) != 0)
        return false;
    // Device and inode together identify a file. The open descriptor keeps its inode in use, so a
    // new file put at the path cannot have the same number.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#endif
}

bool BoxNativeFile::exists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(fsPath(path), ec);
}

void BoxNativeFile::remove(const QString& path) {
    std::error_code ec;
    // A file that is already gone sets no error, so removing it twice is fine.
    std::filesystem::remove(fsPath(path), ec);
    if (ec)
        fail(u"Cannot delete file"_s, path, ec);
}

void BoxNativeFile::rename(const QString& from, const QString& to) {
#ifdef _WIN32
    // Replaces the target in one step, as rename(2) does on POSIX.
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()),
                     reinterpret_cast<const wchar_t*>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(u"Cannot rename file to '"_s + to + u"'"_s, from, static_cast<int>(GetLastError()));
#else
    std::error_code ec;
    // Replaces an existing target. The new name is sure to survive a power loss only after
    // syncDirectory on its folder.
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        fail(u"Cannot rename file to '"_s + to + u"'"_s, from, ec);
#endif
}

void BoxNativeFile::syncDirectory(const QString& path) {
#ifdef _WIN32
    Q_UNUSED(path);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(u"Cannot open folder"_s, path, lastOsError());
    if (::fsync(fd) != 0) {
        // Kept before the close below, which could overwrite errno.
        const int err = lastOsError();
        ::close(fd);
        fail(u"Cannot flush folder"_s, path, err);
    }
    ::close(fd);
#endif
}

void BoxNativeFile::makeDirectories(const QString& path) {
    std::error_code ec;
    const auto p = fsPath(path);
    // An existing folder is left as it is, permissions included; only one made here is narrowed to
    // its owner.
    if (std::filesystem::is_directory(p, ec))
        return;
    std::filesystem::create_directories(p, ec);
    if (ec)
        fail(u"Cannot create directory"_s, path, ec);
    // The folder made for the boxes is its owner's alone.
    std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
}
