#include "core/storage/preferences.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// A crash can leave the preferences file's lock behind; the next start must
// not hang on it, and a lock of a live writer must still be honoured.
class TestPreferencesLock final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty lock file (a writer killed right after creating it) is removed
    // at once instead of after QLockFile's 30-second stale time.
    void abandonedEmptyLock() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.ini"_s);
        QFile lock(path + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QElapsedTimer timer;
        timer.start();
        auto prefs = makeFilePreferences(path);
        prefs->setInt(u"last_save_timestamp"_s, 42);
        QVERIFY(prefs->commit());
        QVERIFY2(timer.elapsed() < 10000, "commit waited for the abandoned lock");
        QCOMPARE(makeFilePreferences(path)->getInt(u"last_save_timestamp"_s),
                 std::optional<qint64>(42));
    }

    // The removal relies on a live QLockFile holding a native lock: a lock
    // that can be taken has no holder.
    void liveLockIsNativelyHeld() {
        QTemporaryDir dir;
        const QString lockPath = dir.filePath(u"prefs.ini.lock"_s);
        QLockFile live(lockPath);
        QVERIFY(live.tryLock());
        const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), -1);
        live.unlock();
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesLock)
#include "tst_preferences_lock.moc"
