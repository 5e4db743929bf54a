// The single-instance claim on a real lock file and a real local socket: a
// later claim on the same folder reaches the running one, the socket is the
// user's alone, a peer that never speaks holds nothing up, and the socket
// goes with the claim.
#include "core/common/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A later start, in its own thread: it waits for an answer the running
// claim can only give from the event loop of this one.
std::future<SingleInstance::Outcome> claimElsewhere(const QString& dir, bool askToShow = true) {
    return std::async(std::launch::async, [dir, askToShow] {
        SingleInstance later(dir);
        return later.claim(nullptr, askToShow);
    });
}

SingleInstance::Outcome waitWhileServing(std::future<SingleInstance::Outcome>& outcome) {
    while (outcome.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return outcome.get();
}

int connectTo(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sockets go to a temporary folder of this test's own, so what is left
    // there is this test's doing.
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        QCOMPARE(QDir::tempPath(), m_tmp.path());
        // The sockets' folder is then a private one in the temporary folder.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // The runtime folder is used only when it is the user's alone.
    void theRuntimeFolderMustBePrivate_data() {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << 0700u << false << true;
        QTest::newRow("open to the group") << 0750u << false << false;
        QTest::newRow("open to all") << 0777u << false << false;
        QTest::newRow("another user's") << 0700u << true << false;
    }
    void theRuntimeFolderMustBePrivate() {
        QFETCH(unsigned, mode);
        QFETCH(bool, otherOwner);
        QFETCH(bool, used);
        QTemporaryDir runtime;
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), mode), 0);
        if (otherOwner) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534), 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString folder = SingleInstance::socketFolder();
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(folder == runtime.path(), used);
        QVERIFY(!folder.isEmpty());
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 077, 0u);
    }

    // Another user answering at the socket's name (squatted before the
    // program ran) is not believed: the later start does not stop as if the
    // program were running there.
    void anotherUsersAnswerIsNotBelieved() {
        if (::geteuid() != 0)
            QSKIP("a peer of another user needs root");
        QTemporaryDir dir;
        const QString path = SingleInstance::socketPath(dir.path());
        QVERIFY(!path.isEmpty());
        // The running program's lock, held here.
        const QByteArray lockPath =
            QFile::encodeName(QDir(dir.path()).filePath(SingleInstance::lockFileName));
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        QCOMPARE(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The squatter: another user, answering as the program would.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(server, 4) != 0)
                ::_exit(1);
            const int peer = ::accept(server, nullptr, nullptr);
            char line[16] = {};
            [[maybe_unused]] const ssize_t n = ::recv(peer, line, sizeof line, 0);
            [[maybe_unused]] const ssize_t w = ::send(peer, "shown\n", 6, MSG_NOSIGNAL);
            ::sleep(1);
            ::_exit(0);
        }
        ::close(server);
        SingleInstance later(dir.path());
        QCOMPARE(later.claim(), SingleInstance::Outcome::Busy);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(lock);
        QFile::remove(path);
    }

    void laterClaimReachesTheRunningOne() {
        QTemporaryDir home;
        const QString dir = home.filePath(u"مقهى الأصدقاء (الفرع 2)"_s);
        QVERIFY(QDir().mkpath(dir));
        SingleInstance running(dir);
        QCOMPARE(running.claim(), SingleInstance::Outcome::First);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);

        // The same folder spelled another way.
        auto later = claimElsewhere(dir + u"/./"_s);
        QCOMPARE(waitWhileServing(later), SingleInstance::Outcome::HandedOver);
        QCOMPARE(asked.size(), 1);

        // A tool that only needs the folder is told it is busy, and the
        // running one is not disturbed.
        auto tool = claimElsewhere(dir, false);
        QCOMPARE(waitWhileServing(tool), SingleInstance::Outcome::Busy);
        QCOMPARE(asked.size(), 1);
    }

    // The lock: a file left by a run that crashed keeps nobody out, a live
    // holder keeps everyone out, and the file goes when the holder stops.
    void theLockIsHeldWhileTheHolderRuns() {
        QTemporaryDir dir;
        const QString lock = dir.filePath(SingleInstance::lockFileName);
        QFile left(lock);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write("999999\nveltra-cashier\nelsewhere\n");
        left.close();
        {
            SingleInstance running(dir.path());
            QCOMPARE(running.claim(), SingleInstance::Outcome::First);
            QVERIFY(QFileInfo::exists(lock));
            SingleInstance second(dir.path());
            QCOMPARE(second.claim(nullptr, false), SingleInstance::Outcome::Busy);
            // The one refused leaves the holder's file alone.
            QVERIFY(QFileInfo::exists(lock));
        }
        QVERIFY(!QFileInfo::exists(lock));
        SingleInstance next(dir.path());
        QCOMPARE(next.claim(nullptr, false), SingleInstance::Outcome::First);
    }

    void aFolderThatTakesNoFileIsReported() {
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        SingleInstance refused(dir.path());
        QString error;
        QCOMPARE(refused.claim(&error), SingleInstance::Outcome::Failed);
        QCOMPARE(error, u"the lock file cannot be created"_s);
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void theSocketIsTheUsersAlone() {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QCOMPARE(running.claim(), SingleInstance::Outcome::First);
        const QFileInfo socket(SingleInstance::socketPath(dir.path()));
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(socket.ownerId(), ::getuid());
        // Nothing of the private folder it was made in is left behind.
        QVERIFY(QDir(SingleInstance::socketFolder())
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    }

    void aSilentPeerHoldsNothingUp() {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QCOMPARE(running.claim(), SingleInstance::Outcome::First);
        const int silent = connectTo(SingleInstance::socketPath(dir.path()));
        QVERIFY(silent >= 0);
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        auto later = claimElsewhere(dir.path());
        QCOMPARE(waitWhileServing(later), SingleInstance::Outcome::HandedOver);
        QVERIFY2(clock.elapsed() < 900, "the later start waited for the silent peer");
        ::close(silent);
    }

    void aStrangeLineIsNotObeyed() {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QCOMPARE(running.claim(), SingleInstance::Outcome::First);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);
        const int peer = connectTo(SingleInstance::socketPath(dir.path()));
        QVERIFY(peer >= 0);
        QCOMPARE(::write(peer, "show me everything\n", 19), 19);
        QTRY_VERIFY_WITH_TIMEOUT(
            [peer] {
                char c;
                return ::recv(peer, &c, 1, MSG_DONTWAIT) == 0; // closed without answer
            }(),
            2000);
        QCOMPARE(asked.size(), 0);
        ::close(peer);
    }

    void theSocketGoesWithTheClaimAndACrashedOneIsReplaced() {
        QTemporaryDir dir;
        const QString path = SingleInstance::socketPath(dir.path());
        {
            SingleInstance running(dir.path());
            QCOMPARE(running.claim(), SingleInstance::Outcome::First);
            QVERIFY(QFileInfo::exists(path));
        }
        QVERIFY(!QFileInfo::exists(path));

        // A crashed run left a socket file but no live lock holder.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance next(dir.path());
        QCOMPARE(next.claim(), SingleInstance::Outcome::First);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        auto later = claimElsewhere(dir.path());
        QCOMPARE(waitWhileServing(later), SingleInstance::Outcome::HandedOver);
        QCOMPARE(asked.size(), 1);
    }

private:
    QTemporaryDir m_tmp;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
