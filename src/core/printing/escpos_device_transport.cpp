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
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        throw PrintError(u"الطابعة غير موصولة ("_s + m_path + u")"_s);
    m_device = S_ISCHR(st.st_mode);
    if (!m_device && !S_ISREG(st.st_mode))
        throw PrintError(u"ليس منفذ طابعة: "_s + m_path);
    // Read and write on the device, for the status; no create, no truncate.
    const int flags = (m_device ? O_RDWR : O_WRONLY | O_APPEND) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    m_fd = ::open(path.constData(), flags);
    if (m_fd < 0 && m_device && errno == EACCES)
        throw PrintError(u"لا يملك البرنامج إذن الكتابة على منفذ الطابعة ("_s + m_path + u")"_s);
    if (m_fd < 0)
        throw PrintError(u"تعذر فتح منفذ الطابعة ("_s + m_path + u")"_s);
}

#else

void EscPosDeviceTransport::open(const QDeadlineTimer&) {
    throw PrintError(u"الطباعة الحرارية عبر USB غير متاحة على هذا النظام بعد"_s);
}

#endif
