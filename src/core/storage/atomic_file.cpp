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

bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp =
        QFile::encodeName(QString(info.absolutePath() + u'/' + u'.' + info.fileName() +
                                  QLatin1String(tempMarker) + QStringLiteral("XXXXXX")));

    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (error)
            *error = systemError("cannot create temporary file", info.absolutePath());
        return false;
    }
    auto fail = [&](const char* what) {
        if (error)
            *error = systemError(what, path);
        ::close(fd);
        ::unlink(temp.constData());
        return false;
    };

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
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
    if (::fdatasync(fd) != 0)
        return fail("cannot flush");
    // mkstemp makes the file private; keep the usual mode of a data file.
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) {
        if (error)
            *error = systemError("cannot close", path);
        ::unlink(temp.constData());
        return false;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        if (error)
            *error = systemError("cannot replace", path);
        ::unlink(temp.constData());
        return false;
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
