#include "core/sound/sound_service.h"
#include "core/sound/threaded_sound_player.h"
#include "core/storage/preferences.h"
#include "support/recording_sound_player.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>

#ifdef Q_OS_WIN
#include "core/sound/win_sound_player_win.h"
using PlatformSoundPlayer = WinSoundPlayer;
#else
#include "core/sound/qt_sound_player.h"
using PlatformSoundPlayer = QtSoundPlayer;
#endif

using namespace Qt::StringLiterals;
using testsupport::RecordingSoundPlayer;

class TestSoundService final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cuesPlayTheirAssets_data() {
        QTest::addColumn<int>("cue");
        QTest::addColumn<QString>("path");
        QTest::newRow("click") << 0 << u":/assets/sounds/click.mp3"_s;
        QTest::newRow("success") << 1 << u":/assets/sounds/success.mp3"_s;
        QTest::newRow("error") << 2 << u":/assets/sounds/error.mp3"_s;
        QTest::newRow("print") << 3 << u":/assets/sounds/print.mp3"_s;
        QTest::newRow("cash") << 4 << u":/assets/sounds/cash_register.mp3"_s;
    }
    void cuesPlayTheirAssets() {
        QFETCH(int, cue);
        QFETCH(QString, path);
        QVERIFY2(QFile::exists(path), qPrintable(path)); // packaged with the program
        auto prefs = makeMemoryPreferences();
        QStringList played;
        SoundService sound(std::make_unique<RecordingSoundPlayer>(&played), *prefs);
        const std::array<void (SoundService::*)(), 5> cues{
            &SoundService::playClick, &SoundService::playSuccess, &SoundService::playError,
            &SoundService::playPrint, &SoundService::playCashRegister};
        (sound.*cues[static_cast<size_t>(cue)])();
        QCOMPARE(played, QStringList{path});
    }

    void storedOffPlaysNothingNotEvenTheClick() {
        auto prefs = makeMemoryPreferences();
        prefs->setBool(u"sound_enabled"_s, false);
        QStringList played;
        auto player = std::make_unique<RecordingSoundPlayer>(&played);
        player->missing.insert(u":/assets/sounds/click.mp3"_s);
        SoundService sound(std::move(player), *prefs);
        QVERIFY(!sound.soundEnabled());
        sound.playClick();
        sound.playSuccess();
        QVERIFY(played.isEmpty());
    }

    void missingAssetFallsBackToSystemClick() {
        auto prefs = makeMemoryPreferences();
        QStringList played;
        auto player = std::make_unique<RecordingSoundPlayer>(&played);
        player->missing.insert(u":/assets/sounds/print.mp3"_s);
        SoundService sound(std::move(player), *prefs);
        sound.playPrint();
        QCOMPARE(played, QStringList{u"system-click"_s});
    }

    void realPlayerFallsBackForMissingFile() {
        int clicks = 0;
        PlatformSoundPlayer player([&clicks] { ++clicks; });
        QVERIFY(!player.play(u":/assets/sounds/missing.mp3"_s));
        auto prefs = makeMemoryPreferences();
        SoundService sound(std::make_unique<PlatformSoundPlayer>([&clicks] { ++clicks; }), *prefs);
        sound.playClick(); // packaged: accepted by the player, no fallback
#ifdef Q_OS_WIN
        // Wine's media player has no MP3 decoder here: the cue that fails to
        // play gives the click instead, once.
        QVERIFY(clicks <= 1);
#else
        QCOMPARE(clicks, 0);
#endif
    }

    void switchSurvivesRestart() {
        auto prefs = makeMemoryPreferences();
        QStringList played;
        {
            SoundService sound(std::make_unique<RecordingSoundPlayer>(&played), *prefs);
            QVERIFY(sound.soundEnabled()); // nothing stored: on
            sound.setSoundEnabled(false);
        }
        QCOMPARE(prefs->getBool(u"sound_enabled"_s), std::optional<bool>(false));
        SoundService again(std::make_unique<RecordingSoundPlayer>(&played), *prefs);
        QVERIFY(!again.soundEnabled());
        again.setSoundEnabled(true);
        again.playClick();
        QCOMPARE(played.size(), 1);
    }

    // The cue is handed to the sound thread: a player that is slow to make
    // (the audio libraries loading, a sound server that does not answer)
    // and slow to play never holds the caller. The player here waits for
    // the test to let it go, which the test does only after the cue was
    // asked for, so a cue that waited for it would stop this test (until the
    // player's own bound of 30 s, which fails it).
    void aCueNeverWaitsForThePlayer() {
        QSemaphore letGo;
        std::atomic<bool> gaveUp = false;
        std::atomic<QThread*> playedOn = nullptr;
        QStringList played;
        QMutex playedLock;
        struct SlowPlayer final : SoundPlayer {
            QSemaphore& letGo;
            std::atomic<bool>& gaveUp;
            std::atomic<QThread*>& playedOn;
            QStringList& played;
            QMutex& lock;
            SlowPlayer(QSemaphore& s, std::atomic<bool>& g, std::atomic<QThread*>& t,
                       QStringList& p, QMutex& m)
                : letGo(s), gaveUp(g), playedOn(t), played(p), lock(m) {
                if (!letGo.tryAcquire(1, 30000))
                    gaveUp = true;
            }
            bool play(const QString& path) override {
                playedOn = QThread::currentThread();
                const QMutexLocker locker(&lock);
                played << path;
                return true;
            }
            void playSystemClick() override {}
        };
        auto prefs = makeMemoryPreferences();
        {
            SoundService sound(std::make_unique<ThreadedSoundPlayer>(
                                   [&](std::function<void()>) {
                                       return std::make_unique<SlowPlayer>(letGo, gaveUp, playedOn,
                                                                           played, playedLock);
                                   },
                                   [] {}),
                               *prefs);
            sound.playClick();
            sound.playSuccess();
            letGo.release();
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QMutexLocker locker(&playedLock);
                    return played.size() == 2;
                }(),
                30000);
        }
        QVERIFY2(!gaveUp, "the cue waited for the player");
        QCOMPARE(played,
                 (QStringList{u":/assets/sounds/click.mp3"_s, u":/assets/sounds/success.mp3"_s}));
        QVERIFY(playedOn.load() != QThread::currentThread());
    }

    // A cue the player cannot play gives the system click on the caller's
    // thread (where the widgets' beep lives); the player is let go on its own
    // thread.
    void aFailedCueClicksOnTheCallersThread() {
        std::atomic<QThread*> madeOn = nullptr;
        std::atomic<QThread*> goneOn = nullptr;
        struct FailingPlayer final : SoundPlayer {
            std::atomic<QThread*>& goneOn;
            std::function<void()> click;
            FailingPlayer(std::atomic<QThread*>& gone, std::function<void()> c)
                : goneOn(gone), click(std::move(c)) {}
            ~FailingPlayer() override { goneOn = QThread::currentThread(); }
            bool play(const QString&) override { return false; }
            void playSystemClick() override { click(); }
        };
        QList<QThread*> clicks;
        auto prefs = makeMemoryPreferences();
        {
            SoundService sound(std::make_unique<ThreadedSoundPlayer>(
                                   [&](std::function<void()> click) {
                                       madeOn = QThread::currentThread();
                                       return std::make_unique<FailingPlayer>(goneOn,
                                                                              std::move(click));
                                   },
                                   [&clicks] { clicks << QThread::currentThread(); }),
                               *prefs);
            sound.playError();
            QTRY_COMPARE_WITH_TIMEOUT(clicks.size(), 1, 30000);
            QCOMPARE(clicks.first(), QThread::currentThread());
        }
        QVERIFY(madeOn.load() && madeOn.load() != QThread::currentThread());
        QCOMPARE(goneOn.load(), madeOn.load());
    }
};

QTEST_GUILESS_MAIN(TestSoundService)
#include "tst_sound_service.moc"
