#include "core/reservations/reservation_store.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The real state store on a small disk that fills while the lounge works:
// every failed save is seen, no failed save leaves a new box behind, and
// saving comes back when space does.
class TestFullDisk final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QByteArray m_mount;

    QString path(const QString& name) const { return m_tmp.filePath(name); }

    // Fills the disk to the last byte.
    void fill() {
        QFile filler(path(u"filler"_s));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Append));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) > 0 && filler.flush()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) > 0 && filler.flush()) {
        }
    }

    static void saveNow(AppState& state) {
        const QFuture<void> saved = state.storage()._saveToPrefs();
        QTRY_VERIFY_WITH_TIMEOUT(saved.isFinished(), 10000);
    }

private Q_SLOTS:
    void init() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        m_mount = QFile::encodeName(m_tmp.path());
        QCOMPARE(::mount("tmpfs", m_mount.constData(), "tmpfs", 0, "size=2m,mode=0700"), 0);
    }
    void cleanup() {
        if (!m_mount.isEmpty())
            ::umount2(m_mount.constData(), MNT_DETACH);
        m_mount.clear();
    }

    void everyFailedSaveIsSeenAndReusesItsBox() {
        StorageHealth health;
        auto prefs = makeFilePreferences(path(u"preferences.json"_s));
        DataPersistenceManager dpm(m_tmp.path(), prefs.get());
        BoxStore boxes;
        const QString home = path(u"safe_data_9"_s);
        boxes.init(home);
        auto storage = std::make_unique<StateStore>(dpm, boxes, prefs.get());
        storage->setHealth(&health);
        AppState state(std::move(storage));
        state.setSessionTimersEnabled(false);
        saveNow(state);
        QVERIFY(!health.savingStopped());
        QVERIFY(health.lastGoodSave().isValid());
        const QDateTime lastGood = health.lastGoodSave();

        fill();
        for (int i = 0; i < 5; ++i) {
            state.setNote(u"Pc 1"_s, u"ملاحظة رقم %1، بعد امتلاء القرص"_s.arg(i));
            saveNow(state);
            QVERIFY(health.savingStopped());
        }
        QVERIFY(health.barText().startsWith(u"تعذر حفظ البيانات: "_s));
        QVERIFY(health.barText().contains(lastGood.toString(u"HH:mm:ss"_s)));
        QCOMPARE(health.lastGoodSave(), lastGood);
        // One box for the run, however many saves failed.
        QCOMPARE(QDir(home).entryList({u"*.box"_s}, QDir::Files).size(), 1);

        // A reservation saved meanwhile is refused, and says why.
        ReservationStore reservations(boxes);
        Reservation r;
        r.name = u"أبو علي"_s;
        r.phone = u"0770"_s;
        r.time = LocalDateTime(2025, 3, 20, 21, 0);
        r.duration = 60;
        r.count = 4;
        QVERIFY(!reservations.save({r}));
        QVERIFY(!reservations.lastError().isEmpty());

        QVERIFY(QFile::remove(path(u"filler"_s)));
        saveNow(state);
        QVERIFY(!health.savingStopped());
        QVERIFY(reservations.save({r}));
        // The note written while the disk was full reaches the main file now.
        QFile main(dpm.mainFilePath());
        QVERIFY(main.open(QIODevice::ReadOnly));
        QVERIFY(main.readAll().contains(u"ملاحظة رقم 4، بعد امتلاء القرص"_s.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
