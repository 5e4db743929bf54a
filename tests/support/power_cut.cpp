#include "support/power_cut.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

QString simulatorPath() {
    return QStringLiteral(VELTRA_BINARY_DIR "/tests/veltra_powercut_fs");
}

bool onOtherDevice(const QString& a, const QString& b) {
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev != sb.st_dev;
}

} // namespace

QString PowerCutFs::unavailableReason() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return u"no usable /dev/fuse here"_s;
    if (QStandardPaths::findExecutable(u"fusermount3"_s).isEmpty())
        return u"fusermount3 (Debian's fuse3) is not installed"_s;
    if (!QFileInfo(simulatorPath()).isExecutable())
        return u"the power-cut simulator was not built (no libfuse3-dev)"_s;
    return {};
}

QString PowerCutFs::modeName(Mode mode) {
    switch (mode) {
    case Mode::None:
        return u"none"_s;
    case Mode::Random:
        return u"random"_s;
    case Mode::Torn:
        return u"torn"_s;
    }
    return {};
}

QString PowerCutFs::syncfsShimPath() {
    return QStringLiteral(VELTRA_BINARY_DIR "/tests/libveltra_syncfs_shim.so");
}

void PowerCutFs::preloadSyncfsShim(QProcessEnvironment& env) {
    env.insert(QStringLiteral("LD_PRELOAD"), syncfsShimPath());
    // A sanitizer build refuses to start when another library is preloaded
    // ahead of its runtime; the shim only forwards syncfs, so let it.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += u':';
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("verify_asan_link_order=0"));
}

PowerCutFs::~PowerCutFs() {
    unmount();
}

bool PowerCutFs::mount(const QString& backing, const QString& mountPoint, QString* why) {
    unmount();
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    QDir().mkpath(backing);
    QDir().mkpath(mountPoint);
    m_mountPoint = QFileInfo(mountPoint).absoluteFilePath();
    // A socket path must be short: it lives in the temporary folder.
    m_socket = QDir::tempPath() + u"/veltra-pc-"_s + QString::number(::getpid()) + u'-' +
               QString::number(reinterpret_cast<quintptr>(this), 16) + u".sock"_s;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(simulatorPath(), {backing, m_mountPoint, m_socket});
    if (!m_process->waitForStarted(10000)) {
        m_process.reset();
        return fail(u"the simulator did not start"_s);
    }
    QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!out.contains("mounted\n") && !deadline.hasExpired()) {
        if (!m_process->waitForReadyRead(200) && m_process->state() != QProcess::Running)
            break;
        out += m_process->readAllStandardOutput();
    }
    if (!out.contains("mounted\n") || !onOtherDevice(m_mountPoint, backing)) {
        unmount();
        return fail(u"the simulator did not mount: "_s + QString::fromLocal8Bit(out));
    }
    return true;
}

void PowerCutFs::unmount() {
    if (!m_process)
        return;
    QProcess::execute(u"fusermount3"_s, {u"-u"_s, u"-z"_s, m_mountPoint});
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

QString PowerCutFs::command(const QString& line) {
    if (!m_process)
        return {};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s",
                  QFile::encodeName(m_socket).constData());
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const QByteArray bytes = line.toUtf8() + '\n';
        if (::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size()) {
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\n')
                answer.append(c);
        }
    }
    ::close(fd);
    return QString::fromUtf8(answer);
}

QString PowerCutFs::cut(Mode mode, quint64 seed) {
    const QString answer = command(u"cut "_s + modeName(mode) + u' ' + QString::number(seed));
    return answer.startsWith(u"cut "_s) ? answer : QString();
}

bool PowerCutFs::resume() {
    return command(u"resume"_s) == u"ok"_s;
}

bool PowerCutFs::sync() {
    return command(u"sync"_s) == u"ok"_s;
}

int PowerCutFs::pending() {
    const QString answer = command(u"pending"_s);
    return answer.startsWith(u"pending "_s) ? answer.mid(8).toInt() : -1;
}

} // namespace testsupport
