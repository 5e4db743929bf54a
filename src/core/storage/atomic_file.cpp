#include "core/storage/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace atomicfile {

#ifdef Q_OS_WIN

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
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
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temp =
        QFile::encodeName(QString(info.absolutePath() + u'/' + u'.' + info.fileName() +
                                  QLatin1String(tempMarker) + QStringLiteral("XXXXXX")));

    const int fd = sys.makeTemporary(temp.data());
    if (fd < 0) {
        if (error)
            *error = systemError("cannot create temporary file", info.absolutePath());
        return false;
    }
    auto fail = [&](const char* what) {
        if (error)
            *error = systemError(what, path);
        sys.close(fd);
        sys.unlink(temp.constData());
        return false;
    };

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const long n = sys.write(fd, p, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write");
        }
        p += n;
        left -= n;
    }
    // The data must be on the disk before the new name points at it, or a
    // power cut right after the rename could leave an empty file.
    if (sys.flushData(fd) != 0)
        return fail("cannot flush");
    // mkstemp makes the file private; keep the usual mode of a data file.
    sys.setMode(fd, 0644);
    if (sys.close(fd) != 0) {
        if (error)
            *error = systemError("cannot close", path);
        sys.unlink(temp.constData());
        return false;
    }
    if (sys.rename(temp.constData(), target.constData()) != 0) {
        if (error)
            *error = systemError("cannot replace", path);
        sys.unlink(temp.constData());
        return false;
    }
    // The rename lives in the folder's entries: until they reach the disk a
    // power cut may bring the old file back. The file itself is in place
    // already, so a folder that cannot be flushed does not fail the write.
    const int dirFd = sys.openDirectory(folder.constData());
    if (dirFd >= 0) {
        sys.flush(dirFd);
        sys.close(dirFd);
    }
    return true;
}

#endif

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
