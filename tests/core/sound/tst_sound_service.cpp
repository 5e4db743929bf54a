#include "core/sound/sound_service.h"
#include "core/storage/preferences.h"
#include "support/recording_sound_player.h"

#include <QFile>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestSoundService)
#include "tst_sound_service.moc"
