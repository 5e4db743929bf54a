/*
 * Drives BoxStore through real files in temporary folders and checks both what the store answers
 * and what it leaves on disk. A test points a store at a home with init, opens a box by name, then
 * reads or writes through the handle it gets. While a box is open a lock file stands beside its
 * .box file; closing removes the lock and makes the handle refuse further work. Failures arrive as
 * BoxError, whose kind and message tell a closed box, a held box and a bad folder apart.
 */
#include "core/storage/box/box_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened, so a missing box file shows up as a failed
// comparison with the expected bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// Opening, writing, reading back and closing boxes through the store, and the
// files that this leaves in the home directory.
class TestBoxStore final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExampleFrame() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"safeDevicesBox_1"_s);
        box->put(u"isDarkMode"_s, BoxValue::fromBool(true));
        const QByteArray expected =
            QByteArray::fromHex("16000000010A69734461726B4D6F64650301C085F487");
        // The box is still open here, so put must have handed its bytes to the file by the time it
        // returns. The whole file is compared: 22 bytes, with no header before the frame and
        // nothing after it.
        QCOMPARE(readFile(dir.filePath(u"safedevicesbox_1.box"_s)), expected);
    }

    void valuesSurviveReopen() {
        QTemporaryDir dir;
        const QString json = u"{\"Pc 1\":{\"name\":\"البيع المباشر\"}}"_s;
        {
            BoxStore store;
            // The trailing slash here and its absence at the second init must lead to the same
            // files.
            store.init(dir.path() + u'/');
            auto box = store.openBox(u"reservationsBox"_s);
            box->put(u"reservations"_s, BoxValue::fromText(u"[]"_s));
            box->put(u"reservations"_s, BoxValue::fromText(json));
            box->put(u"isDarkMode"_s, BoxValue::fromBool(false));
            box->put(u"gone"_s, BoxValue::fromText(u"x"_s));
            box->remove(u"gone"_s);
            box->remove(u"never there"_s);
            // Two frames are dead: the first "reservations" value, replaced by the second, and the
            // removed "gone". Neither the removal itself nor removing an absent key adds to the
            // count.
            QCOMPARE(box->staleCount(), 2);
            QVERIFY(QFile::exists(dir.filePath(u"reservationsbox.lock"_s)));
            store.closeAll();
            QVERIFY(!box->isOpen());
            QVERIFY(!QFile::exists(dir.filePath(u"reservationsbox.lock"_s)));
        }
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"RESERVATIONSBOX"_s);
        QCOMPARE(box->name(), u"reservationsbox"_s);
        QVERIFY(store.isBoxOpen(u"ReservationsBox"_s));
        QCOMPARE(store.openBox(u"reservationsbox"_s), box);
        QCOMPARE(box->get(u"reservations"_s), std::optional(BoxValue::fromText(json)));
        QCOMPARE(box->get(u"isDarkMode"_s), std::optional(BoxValue::fromBool(false)));
        QVERIFY(!box->containsKey(u"gone"_s));
        QCOMPARE(box->length(), 2);
        // The count comes back from the log on reopening, which also shows that opening did not
        // compact the file.
        QCOMPARE(box->staleCount(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList({u"reservationsbox.box"_s, u"reservationsbox.lock"_s}));
    }

    void closedBoxRefusesEverything() {
        QTemporaryDir dir;
        BoxStore store;
        store.init(dir.path());
        auto box = store.openBox(u"b"_s);
        // Closing folds the name's case just as opening does, so "B" reaches the box opened as
        // "b".
        store.closeBox(u"B"_s);
        QVERIFY(!store.isBoxOpen(u"b"_s));
        box->close(); // a second close does nothing
        try {
            box->put(u"k"_s, BoxValue::fromBool(true));
            QFAIL("put on a closed box");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::Closed);
            QCOMPARE(e.message(), u"Box has already been closed."_s);
        }
        QVERIFY_THROWS_EXCEPTION(BoxError, box->get(u"k"_s));
        // Opening again gives a fresh, working handle.
        auto again = store.openBox(u"b"_s);
        QVERIFY(again != box);
        QVERIFY(again->isOpen());
    }

    // Both stores live in one process, so the lock has to hold between stores; one that only kept
    // other processes out would let the second opening through.
    void heldBoxCannotBeOpenedTwice() {
        QTemporaryDir dir;
        BoxStore first;
        first.init(dir.path());
        auto box = first.openBox(u"held"_s);
        box->put(u"k"_s, BoxValue::fromText(u"v"_s));

        BoxStore second;
        second.init(dir.path());
        try {
            second.openBox(u"held"_s);
            QFAIL("opened a held box");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::Locked);
            QVERIFY2(e.message().startsWith(u"lock failed, path = '"_s), qPrintable(e.message()));
        }
        // The failed opening left the holder's files alone.
        QVERIFY(QFile::exists(dir.filePath(u"held.lock"_s)));
        QCOMPARE(box->get(u"k"_s)->toText(), u"v"_s);
        first.closeAll();
        QCOMPARE(second.openBox(u"held"_s)->get(u"k"_s)->toText(), u"v"_s);
    }

    void unreadableDirectoryIsAnAccessError() {
        QTemporaryDir dir;
        const QString home = dir.filePath(u"locked"_s);
        QVERIFY(QDir().mkpath(home));
        // Read and execute without write: the folder can be entered, but no box or lock file can
        // be created in it.
        QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner);
        // Root writes anyway, and Windows keeps a folder's rights in its ACL,
        // not in the mode bits Qt sets here.
        if (QFile probe(home + u"/probe"_s); probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("the folder stays writable here (root, or Windows)");
        }
        BoxStore store;
        store.init(home);
        try {
            store.openBox(u"b"_s);
            QFAIL("opened a box in a read-only directory");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::Access);
            QVERIFY2(e.message().contains(u"Permission denied"_s), qPrintable(e.message()));
        }
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A home that cannot be a directory fails with the OS text and the path.
    void homeThatIsAFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"plain"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        BoxStore store;
        // init accepts a home that cannot exist; the failure comes from openBox. A path below a
        // plain file fails for root too, so no probe is needed as for permissions.
        store.init(QString(file + u"/sub"_s));
        try {
            store.openBox(u"b"_s);
            QFAIL("opened a box under a file");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::Io);
            QVERIFY2(e.message().startsWith(u"Cannot create directory, path = '"_s),
                     qPrintable(e.message()));
        }
    }

    void badNamesAndMissingHome() {
        BoxStore store;
        QVERIFY_THROWS_EXCEPTION(BoxError, store.openBox(u"b"_s));
        // The home must be set before the loop: without it each name would fail for the missing
        // home, and the loop would prove nothing about names.
        store.init(u"/tmp"_s);
        for (const QString& name : {u""_s, u"../x"_s, u"a/b"_s, u".."_s})
            QVERIFY_THROWS_EXCEPTION(BoxError, store.openBox(name));
    }
};

QTEST_GUILESS_MAIN(TestBoxStore)
#include "tst_box_store.moc"
