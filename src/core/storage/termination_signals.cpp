#include "core/storage/termination_signals.h"

#include "core/common/log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <memory>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
#ifndef Q_OS_WIN
int g_fds[2] = {-1, -1};

extern "C" void onTerminationSignal(int sig) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Nothing else is safe in a signal handler; a full pipe only loses a
    // repeat of a quit that is already on its way.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}
#endif
} // namespace

TerminationSignals* TerminationSignals::install() {
    static TerminationSignals* instance = new TerminationSignals();
    return instance;
}

TerminationSignals::TerminationSignals() : QObject(QCoreApplication::instance()) {
#ifndef Q_OS_WIN
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qCWarning(lcStorage).noquote()
            << u"⚠️ تعذر تجهيز التقاط إشارات الإنهاء"_s;
        return;
    }
    for (const int fd : g_fds)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    struct sigaction sa = {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
#endif
}

bool TerminationSignals::arrived() const {
#ifndef Q_OS_WIN
    unsigned char byte = 0;
    return g_fds[1] >= 0 && ::recv(g_fds[1], &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
#else
    return false;
#endif
}

void TerminationSignals::onReadable() {
#ifndef Q_OS_WIN
    unsigned char byte = 0;
    while (::read(g_fds[1], &byte, 1) == 1)
        m_lastSignal = byte;
    qCInfo(lcStorage).noquote() << QString(u"🛑 تم استلام إشارة الإنهاء: "_s +
                                           QString::number(m_lastSignal));
    Q_EMIT terminationRequested(m_lastSignal);
    // exit(), not quit(): quit() asks each window to close, and a window may
    // ask the cashier a question nobody is there to answer.
    QCoreApplication::exit(0);
#endif
}

void runOnCleanExit(std::function<void()> finalSave, std::function<void()> sessionSave) {
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    auto done = std::make_shared<bool>(false);
    auto once = [done, save = std::move(finalSave)]() {
        if (*done)
            return;
        *done = true;
        save();
    };
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, once);
    if (auto* gui = qobject_cast<QGuiApplication*>(app); gui && sessionSave) {
        // The session may end the process without a quit of the loop, or the
        // user may cancel the logout and go on working: save, but keep running.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                         [save = std::move(sessionSave)](QSessionManager&) { save(); });
    }
}
