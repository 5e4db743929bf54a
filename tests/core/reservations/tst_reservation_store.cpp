#include "core/reservations/reservation_store.h"
#include "core/storage/box/box_store.h"
#include "core/storage/storage_health.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

Reservation booking(const QString& name, LocalDateTime time) {
    Reservation r;
    r.name = name;
    r.phone = u"+964 770 000 0000"_s;
    r.time = time;
    r.duration = 120;
    r.count = 5;
    r.deviceType = DeviceCategory::table;
    r.status = ReservationStatus::confirmed;
    r.expectedPrice = 30000;
    r.notes = u"عيد ميلاد\n\"كعكة\""_s;
    return r;
}

QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList asideFiles(const QString& dir) {
    return QDir(dir).entryList({ReservationStore::asidePrefix + u'*'}, QDir::Files);
}

} // namespace

// The list in its box: what one store writes the next one reads, and stored
// text that does not read is never overwritten before it is kept aside.
class TestReservationStore final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_home;

    // Puts raw stored text as an earlier run would have left it.
    void storeText(const QString& text) {
        BoxStore boxes;
        boxes.init(m_home);
        boxes.openBox(ReservationStore::boxName)
            ->put(ReservationStore::key, BoxValue::fromText(text));
    }
    // Through the store that holds the box open: a second one would find it locked.
    static QString storedText(BoxStore& boxes) {
        return boxes.openBox(ReservationStore::boxName)->get(ReservationStore::key)->toText();
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        m_home = m_tmp.filePath(u"safe_data_4242"_s);
        QDir(m_home).removeRecursively();
        for (const QString& f : asideFiles(m_tmp.path()))
            QFile::remove(m_tmp.filePath(f));
        for (const QString& f :
             QDir(m_tmp.path()).entryList({u"reservationsbox.box.unreadable-*"_s}, QDir::Files))
            QFile::remove(m_tmp.filePath(f));
        LocalDateTime::setNowSourceForTesting(
            [] { return LocalDateTime(2025, 3, 14, 18, 30, 5, 250); });
    }
    void cleanup() { LocalDateTime::setNowSourceForTesting({}); }

    void savedListReadsBackSorted() {
        const QList<Reservation> list{booking(u"ب"_s, LocalDateTime(2025, 3, 15, 20, 0)),
                                      booking(u"أ"_s, LocalDateTime(2025, 3, 14, 20, 0)),
                                      booking(u"أ"_s, LocalDateTime(2025, 3, 14, 20, 0))};
        {
            BoxStore boxes;
            boxes.init(m_home);
            ReservationStore store(boxes);
            QVERIFY(store.save(list));
            // Opened once and left open for the next save.
            QVERIFY(boxes.isBoxOpen(ReservationStore::boxName));
            QVERIFY(QFileInfo::exists(m_home));
        }
        BoxStore boxes;
        boxes.init(m_home);
        // The stored text is the array in list order, read by the strict reader.
        QCOMPARE(reservationsFromJsonText(storedText(boxes)), list);
        ReservationStore store(boxes);
        const auto loaded = store.load();
        QCOMPARE(loaded.status, ReservationStore::LoadStatus::Loaded);
        QCOMPARE(loaded.list.size(), 3);
        QCOMPARE(loaded.list.at(0).name, u"أ"_s);
        QCOMPARE(loaded.list.at(2), list.at(0));
        QVERIFY(asideFiles(m_tmp.path()).isEmpty());
    }

    void nothingStoredLoadsNothing() {
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes);
        const auto loaded = store.load();
        QCOMPARE(loaded.status, ReservationStore::LoadStatus::Absent);
        QVERIFY(loaded.list.isEmpty());
    }

    void unreadableTextIsKeptAsideBeforeASave_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("status 7")
            << uR"([{"name":"a","phone":"1","time":"2025-03-14T18:30:00.000","duration":60,"count":1},{"name":"b","phone":"2","time":"2025-03-14T19:30:00.000","duration":60,"count":1,"status":7}])"_s;
        QTest::newRow("no name")
            << uR"([{"phone":"1","time":"2025-03-14T18:30:00.000","duration":60,"count":1}])"_s;
        QTest::newRow("not JSON") << u"[{\"name\":\"علي\""_s;
        QTest::newRow("an object") << uR"({"name":"a"})"_s;
        QTest::newRow("empty text") << QString();
    }
    void unreadableTextIsKeptAsideBeforeASave() {
        QFETCH(QString, text);
        storeText(text);
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes);
        const auto loaded = store.load();
        QCOMPARE(loaded.status, ReservationStore::LoadStatus::Failed);
        QVERIFY(loaded.list.isEmpty());
        QVERIFY(!loaded.error.isEmpty());

        // Kept beside the box folder, which is removed once this process ends.
        const QStringList aside = asideFiles(m_tmp.path());
        QCOMPARE(aside, QStringList{u"reservations-unreadable-20250314-183005-250.json"_s});
        QCOMPARE(store.keptAsidePath(), m_tmp.filePath(aside.first()));
        QCOMPARE(readFile(store.keptAsidePath()), text);

        const QList<Reservation> fresh{booking(u"جديد"_s, LocalDateTime(2025, 3, 20, 9, 0))};
        QVERIFY(store.save(fresh));
        QCOMPARE(readFile(store.keptAsidePath()), text);
        QCOMPARE(asideFiles(m_tmp.path()).size(), 1);
        QCOMPARE(reservationsFromJsonText(storedText(boxes)), fresh);
    }

    // The folder beside the box folder takes no file (a read-only mount over
    // the lounge's folder, the box folder a writable mount of its own): the
    // unreadable text cannot be kept aside, so no save may replace it.
    void saveIsRefusedWhileTheAsideCopyCannotBeWritten() {
        if (::geteuid() != 0)
            QSKIP("read-only and writable mounts need root");
        QTemporaryDir tmp;
        const QByteArray lounge = QFile::encodeName(tmp.path());
        QCOMPARE(::mount("tmpfs", lounge.constData(), "tmpfs", 0, "size=1m"), 0);
        const QString home = tmp.filePath(u"safe_data_77"_s);
        QVERIFY(QDir().mkpath(home));
        const QByteArray homeBytes = QFile::encodeName(home);
        QCOMPARE(::mount("tmpfs", homeBytes.constData(), "tmpfs", 0, "size=1m"), 0);
        const auto unmount = qScopeGuard([&] {
            ::umount2(homeBytes.constData(), MNT_DETACH);
            ::umount2(lounge.constData(), MNT_DETACH);
        });
        const QString unreadable = u"[{\"name\":\"نرگيلة\", \"phone\":"_s;
        {
            BoxStore boxes;
            boxes.init(home);
            boxes.openBox(ReservationStore::boxName)
                ->put(ReservationStore::key, BoxValue::fromText(unreadable));
        }
        QCOMPARE(::mount(nullptr, lounge.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

        BoxStore boxes;
        boxes.init(home);
        ReservationStore store(boxes);
        QCOMPARE(store.load().status, ReservationStore::LoadStatus::Failed);
        QVERIFY(store.keptAsidePath().isEmpty());
        const QList<Reservation> fresh{booking(u"جديد"_s, LocalDateTime(2025, 3, 20, 9, 0))};
        QVERIFY(!store.save(fresh));
        QVERIFY(!store.lastError().isEmpty());
        QVERIFY(!store.save(fresh));
        QCOMPARE(storedText(boxes), unreadable);
        boxes.closeAll();
        // The box on disk holds the text as it was, too.
        BoxStore again;
        again.init(home);
        QCOMPARE(storedText(again), unreadable);
    }

    void secondUnreadableLoadDoesNotOverwriteTheFirstCopy() {
        storeText(u"garbage one"_s);
        {
            BoxStore boxes;
            boxes.init(m_home);
            ReservationStore(boxes).load();
        }
        storeText(u"garbage two"_s);
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes);
        store.load();
        const QStringList aside = asideFiles(m_tmp.path());
        QCOMPARE(aside.size(), 2);
        QCOMPARE(readFile(store.keptAsidePath()), u"garbage two"_s);
    }

    void valueOfAnotherKindIsKeptAsideToo() {
        {
            BoxStore boxes;
            boxes.init(m_home);
            boxes.openBox(ReservationStore::boxName)
                ->put(ReservationStore::key, BoxValue::fromTextList({u"a"_s, u"b"_s}));
        }
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes);
        QCOMPARE(store.load().status, ReservationStore::LoadStatus::Failed);
        QVERIFY(store.keptAsidePath().endsWith(u".frame"_s));
        QVERIFY(QFileInfo(store.keptAsidePath()).size() > 0);
    }

    // The newest save of the list does not read, an earlier one in the box
    // does: the earlier one is shown and saved again, the newest and the
    // whole box are kept aside, and the cashier is told.
    void newestReadableSaveIsShown_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a number, not text") << u"number"_s;
        QTest::newRow("a list of texts") << u"text list"_s;
        QTest::newRow("33 MB of text") << u"huge"_s;
        QTest::newRow("nested 100000 deep") << u"deep"_s;
        QTest::newRow("an element with status 7") << u"status"_s;
    }
    void newestReadableSaveIsShown() {
        QFETCH(QString, fault);
        const QList<Reservation> good{booking(u"أبو علي"_s, LocalDateTime(2025, 3, 15, 20, 0)),
                                      booking(u"سارة"_s, LocalDateTime(2025, 3, 16, 18, 0))};
        {
            BoxStore boxes;
            boxes.init(m_home);
            auto box = boxes.openBox(ReservationStore::boxName);
            box->put(ReservationStore::key, BoxValue::fromText(reservationsToJsonText(good)));
            BoxValue bad;
            if (fault == u"number")
                bad = BoxValue::fromInt(3);
            else if (fault == u"text list")
                bad = BoxValue::fromTextList({u"a"_s});
            else if (fault == u"huge")
                bad = BoxValue::fromText(u"["_s + QString(33 * 1024 * 1024, u' ') + u"]"_s);
            else if (fault == u"deep")
                bad = BoxValue::fromText(QString(100000, u'[') + QString(100000, u']'));
            else
                bad = BoxValue::fromText(
                    reservationsToJsonText(good).replace(u"\"status\":1"_s, u"\"status\":7"_s));
            box->put(ReservationStore::key, bad);
        }
        QFile log(m_home + u"/reservationsbox.box"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray before = log.readAll();
        log.close();

        StorageHealth health;
        {
            BoxStore boxes;
            boxes.init(m_home);
            ReservationStore store(boxes, &health);
            const auto loaded = store.load();
            QCOMPARE(loaded.status, ReservationStore::LoadStatus::Loaded);
            QCOMPARE(loaded.list, good);
            QVERIFY(!store.keptAsidePath().isEmpty());
            const QStringList boxAside =
                QDir(m_tmp.path()).entryList({u"reservationsbox.box.unreadable-*"_s});
            QCOMPARE(boxAside.size(), 1);
            QFile kept(m_tmp.filePath(boxAside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), before);
            QCOMPARE(loaded.notice, health.notice());
            QVERIFY(health.notice().contains(store.keptAsidePath()));
            QVERIFY(health.notice().contains(kept.fileName()));
        }
        // Told once: the next start finds the list it showed.
        StorageHealth later;
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes, &later);
        const auto again = store.load();
        QCOMPARE(again.list, good);
        QVERIFY(later.notice().isEmpty());
    }

    // Nothing a save wrote reads: the cashier is told, nothing is shown.
    void unreadableWithoutEarlierSaveIsTold() {
        storeText(u"[{\"name\": "_s);
        StorageHealth health;
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes, &health);
        QCOMPARE(store.load().status, ReservationStore::LoadStatus::Failed);
        QVERIFY(health.notice().contains(store.keptAsidePath()));
    }

    void closedBoxIsOpenedAgain() {
        BoxStore boxes;
        boxes.init(m_home);
        ReservationStore store(boxes);
        QVERIFY(store.save({booking(u"أ"_s, LocalDateTime(2025, 3, 14, 20, 0))}));
        boxes.closeAll();
        QVERIFY(store.save({booking(u"ب"_s, LocalDateTime(2025, 3, 14, 21, 0))}));
        QCOMPARE(store.load().list.at(0).name, u"ب"_s);
    }

    void storeWithoutAFolderTouchesNothing() {
        BoxStore boxes; // never given a home
        ReservationStore store(boxes);
        QCOMPARE(store.load().status, ReservationStore::LoadStatus::Failed);
        QVERIFY(!store.save({booking(u"أ"_s, LocalDateTime(2025, 3, 14, 20, 0))}));
        QVERIFY(!boxes.isBoxOpen(ReservationStore::boxName));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath(u"reservationsbox.box"_s)));
    }
};

QTEST_GUILESS_MAIN(TestReservationStore)
#include "tst_reservation_store.moc"
