#include "support/power_cut.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testsupport::PowerCutFs;

// The power-cut simulator itself, on plain files: what each mode keeps of the
// changes that were not made durable, and that durable ones always stay.
class TestPowerCutFs final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    PowerCutFs m_fs;
    QString m_backing;
    QString m_mount;

    QString at(const QString& name) const { return m_mount + u'/' + name; }
    QString backed(const QString& name) const { return m_backing + u'/' + name; }

    static int openFile(const QString& path, int flags) {
        return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    }

    // Writes bytes at the end of a file, flushed to the disk or not.
    static void append(const QString& path, const QByteArray& bytes, bool flush) {
        const int fd = openFile(path, O_WRONLY | O_CREAT | O_APPEND);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        if (flush)
            QCOMPARE(::fsync(fd), 0);
        ::close(fd);
    }

    static void flushFolder(const QString& path) {
        const int fd = openFile(path, O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        QCOMPARE(::fsync(fd), 0);
        ::close(fd);
    }

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A fresh mount over an empty backing folder for each case.
    void remount() {
        m_fs.unmount();
        QDir(m_backing).removeRecursively();
        QString why;
        QVERIFY2(m_fs.mount(m_backing, m_mount, &why), qPrintable(why));
    }

    void cutAndResume(PowerCutFs::Mode mode, quint64 seed) {
        QVERIFY(!m_fs.cut(mode, seed).isEmpty());
        QVERIFY(m_fs.resume());
    }

private Q_SLOTS:
    void initTestCase() {
        if (const QString why = PowerCutFs::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(u"power-cut simulator unavailable: "_s + why));
        QVERIFY(m_tmp.isValid());
        m_backing = m_tmp.filePath(u"disk"_s);
        m_mount = m_tmp.filePath(u"mnt"_s);
    }

    void cleanupTestCase() { m_fs.unmount(); }

    // Only what fsync and the folder's fsync made durable survives; the rest
    // is gone as if never written.
    void noneKeepsOnlyTheDurable() {
        remount();
        append(at(u"kept"_s), "one", true);
        flushFolder(m_mount);
        append(at(u"kept"_s), " two", false);        // bytes not flushed
        append(at(u"flushed-unnamed"_s), "x", true); // its name never flushed
        append(at(u"never"_s), "y", false);
        QCOMPARE(read(at(u"kept"_s)), QByteArray("one two"));
        QVERIFY(m_fs.pending() > 0);

        cutAndResume(PowerCutFs::Mode::None, 1);
        QCOMPARE(read(backed(u"kept"_s)), QByteArray("one"));
        QVERIFY(!QFile::exists(backed(u"flushed-unnamed"_s)));
        QVERIFY(!QFile::exists(backed(u"never"_s)));
        // The mount shows the same after the cut, and everything is durable.
        QCOMPARE(read(at(u"kept"_s)), QByteArray("one"));
        QCOMPARE(m_fs.pending(), 0);
    }

    // A rename reaches the disk with the folder's fsync, not the file's.
    void renameNeedsTheFolderFlush() {
        remount();
        append(at(u"main"_s), "old", true);
        flushFolder(m_mount);
        append(at(u"tmp"_s), "new", true);
        QVERIFY(QFile::rename(at(u"tmp"_s), at(u"other"_s)));
        QVERIFY(::rename(QFile::encodeName(at(u"other"_s)).constData(),
                         QFile::encodeName(at(u"main"_s)).constData()) == 0);
        cutAndResume(PowerCutFs::Mode::None, 2);
        QCOMPARE(read(backed(u"main"_s)), QByteArray("old"));
        QVERIFY(!QFile::exists(backed(u"tmp"_s)));

        append(at(u"tmp"_s), "new", true);
        QVERIFY(::rename(QFile::encodeName(at(u"tmp"_s)).constData(),
                         QFile::encodeName(at(u"main"_s)).constData()) == 0);
        flushFolder(m_mount);
        cutAndResume(PowerCutFs::Mode::None, 3);
        QCOMPARE(read(backed(u"main"_s)), QByteArray("new"));
        QVERIFY(!QFile::exists(backed(u"tmp"_s)));
    }

    // Without its data flushed, a renamed file may reach the disk empty: the
    // rename was made durable, its bytes never were.
    void renamedFileWithoutItsBytes() {
        remount();
        append(at(u"tmp"_s), "whole document", false);
        QVERIFY(::rename(QFile::encodeName(at(u"tmp"_s)).constData(),
                         QFile::encodeName(at(u"main"_s)).constData()) == 0);
        flushFolder(m_mount);
        cutAndResume(PowerCutFs::Mode::None, 4);
        QCOMPARE(read(backed(u"main"_s)), QByteArray());
    }

    // Random: each write lands whole or not at all, in any combination; a
    // later block may be kept while an earlier one is lost (the gap reads as
    // zeros). Durable blocks always stay.
    void randomKeepsWholeWritesInAnyCombination() {
        constexpr int blocks = 12;
        constexpr int size = 512;
        bool sawGap = false, sawSome = false;
        for (quint64 seed = 1; seed <= 8; ++seed) {
            remount();
            append(at(u"log"_s), QByteArray(size, 'D'), true);
            flushFolder(m_mount);
            for (int b = 1; b <= blocks; ++b)
                append(at(u"log"_s), QByteArray(size, char('a' + b)), false);
            cutAndResume(PowerCutFs::Mode::Random, seed);
            const QByteArray got = read(backed(u"log"_s));
            QVERIFY(got.size() % size == 0);
            QCOMPARE(got.left(size), QByteArray(size, 'D'));
            bool lost = false;
            for (int b = 1; b * size < got.size(); ++b) {
                const QByteArray block = got.mid(b * size, size);
                const bool kept = block == QByteArray(size, char('a' + b));
                QVERIFY2(kept || block == QByteArray(size, '\0'), "a write was split");
                if (!kept)
                    lost = true;
                else if (lost)
                    sawGap = true;
                sawSome = sawSome || kept;
            }
        }
        QVERIFY(sawSome);
        QVERIFY(sawGap);
    }

    // Random on names: of ten files made with their bytes flushed but the
    // folder never flushed, some seeds keep some names and lose others.
    void randomKeepsSomeNames() {
        remount();
        for (int i = 0; i < 10; ++i)
            append(at(u"f"_s + QString::number(i)), "x", true);
        cutAndResume(PowerCutFs::Mode::Random, 7);
        int kept = 0;
        for (int i = 0; i < 10; ++i) {
            const QString p = backed(u"f"_s + QString::number(i));
            if (QFile::exists(p)) {
                QCOMPARE(read(p), QByteArray("x"));
                ++kept;
            }
        }
        QVERIFY2(kept > 0 && kept < 10, qPrintable(QString::number(kept)));
    }

    // Torn: the disk was writing one write when the power went: the changes
    // before it are whole, it is cut short, nothing after it is there.
    void tornCutsOneWriteShort() {
        for (quint64 seed = 1; seed <= 5; ++seed) {
            remount();
            append(at(u"log"_s), "DURABLE.", true);
            flushFolder(m_mount);
            const QByteArray big(65536, 'w');
            append(at(u"log"_s), big, false);
            const QString answer = m_fs.cut(PowerCutFs::Mode::Torn, seed);
            QVERIFY2(answer.contains(u"torn="_s) && !answer.contains(u"torn=0"_s),
                     qPrintable(answer));
            QVERIFY(m_fs.resume());
            const QByteArray got = read(backed(u"log"_s));
            QVERIFY(got.startsWith("DURABLE."));
            const qsizetype tail = got.size() - 8;
            QVERIFY2(tail > 0 && tail < big.size(), qPrintable(QString::number(tail)));
            QCOMPARE(got.mid(8), big.left(tail));
        }
    }

    // From the cut until resume the machine is off: every call fails.
    void frozenUntilResumed() {
        remount();
        append(at(u"a"_s), "a", true);
        QVERIFY(!m_fs.cut(PowerCutFs::Mode::None, 9).isEmpty());
        const int fd = openFile(at(u"b"_s), O_WRONLY | O_CREAT);
        QCOMPARE(fd, -1);
        QCOMPARE(errno, EIO);
        QVERIFY(m_fs.resume());
        append(at(u"b"_s), "b", true);
        QVERIFY(m_fs.sync());
        QCOMPARE(m_fs.pending(), 0);
        cutAndResume(PowerCutFs::Mode::None, 10);
        QCOMPARE(read(backed(u"b"_s)), QByteArray("b"));
    }
};

QTEST_GUILESS_MAIN(TestPowerCutFs)
#include "tst_power_cut_fs.moc"
