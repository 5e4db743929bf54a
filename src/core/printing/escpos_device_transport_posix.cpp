#include "core/printing/escpos_device_transport.h"

#include "core/printing/print_error.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

EscPosDeviceTransport::EscPosDeviceTransport(QString path) : m_path(std::move(path)) {}

QStringList EscPosDeviceTransport::present() {
    QStringList found;
#ifdef Q_OS_UNIX
    for (const QString& folder : {u"/dev/usb"_s, u"/dev"_s}) {
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList({u"lp*"_s}, QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            found.append(dir.filePath(name));
    }
#endif
    return found;
}

#ifdef Q_OS_UNIX

void EscPosDeviceTransport::open(const QDeadlineTimer&) {
    if (m_path.isEmpty())
        throw PrintError(u"لم يُختر منفذ USB للطابعة"_s);
    const QByteArray path = QFile::encodeName(m_path);
    const QString notAPort = u"ليس منفذ طابعة: "_s + leftToRight(m_path);
    // Only a printer port is written to: a stored path that names an
    // ordinary file, a folder or a link (even to a port) gets nothing.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        throw PrintError(u"الطابعة غير موصولة ("_s + leftToRight(m_path) + u")"_s);
    if (!S_ISCHR(st.st_mode))
        throw PrintError(notAPort);
    // Read and write, for the status; never created, never truncated, and
    // not through a link put in its place since.
    m_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            throw PrintError(notAPort);
        if (error == EACCES)
            throw PrintError(u"لا يملك البرنامج إذن الكتابة على منفذ الطابعة ("_s +
                             leftToRight(m_path) + u")"_s);
        if (error == ENOENT)
            throw PrintError(u"الطابعة غير موصولة ("_s + leftToRight(m_path) + u")"_s);
        throw PrintError(u"تعذر فتح منفذ الطابعة ("_s + leftToRight(m_path) + u")"_s);
    }
    // What was opened is what was checked.
    if (::fstat(m_fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw PrintError(notAPort);
    }
}

#else

void EscPosDeviceTransport::open(const QDeadlineTimer&) {
    throw PrintError(u"الطباعة الحرارية عبر USB غير متاحة على هذا النظام بعد"_s);
}

#endif
