// The real player against a real audio server: a private PulseAudio daemon
// with one null sink, recorded through the sink's monitor with parec. Proves a
// packaged cue comes out as sound, not only that the player accepted it.
#include "core/sound/qt_sound_player.h"
#include "core/sound/sound_service.h"
#include "core/sound/threaded_sound_player.h"
#include "core/storage/preferences.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 100; // 10 ms of mono samples
// A 10 ms window louder than this is sound; the cues peak at a third of full
// scale or more, a silent sink records exact zeros.
constexpr double kLoudRms = 0.02 * 32768;

// A PulseAudio daemon of the test's own: its own runtime and state folders, no
// default script (so no real sound card and no session bus), only the native
// socket and a null sink. Stopped with the fixture.
class PrivatePulse final {
public:
    PrivatePulse() {
        const QString daemon = QStandardPaths::findExecutable(u"pulseaudio"_s);
        m_parec = QStandardPaths::findExecutable(u"parec"_s);
        m_pactl = QStandardPaths::findExecutable(u"pactl"_s);
        if (daemon.isEmpty() || m_parec.isEmpty() || m_pactl.isEmpty()) {
            m_failure = u"pulseaudio, parec or pactl is not installed (scripts/deps)"_s;
            return;
        }
        if (!m_dir.isValid()) {
            m_failure = u"no temporary folder"_s;
            return;
        }
        m_server = u"unix:"_s + m_dir.filePath(u"native"_s);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), m_dir.path());
        env.insert(u"PULSE_RUNTIME_PATH"_s, m_dir.filePath(u"run"_s));
        env.insert(u"PULSE_STATE_PATH"_s, m_dir.filePath(u"state"_s));
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        env.remove(u"DISPLAY"_s);
        env.remove(u"PULSE_SERVER"_s);
        m_daemon.setProcessEnvironment(env);
        dieWithTheTest(m_daemon);
        dieWithTheTest(m_recorder);
        // A file, not a pipe nobody reads: a chatty daemon never blocks on it.
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardOutputFile(m_dir.filePath(u"pulse.log"_s));
        // As root the daemon only warns without --system; --system would need
        // the pulse user and the system-wide configuration, so it is not used.
        m_daemon.start(daemon,
                       {u"-n"_s, u"--daemonize=no"_s, u"--use-pid-file=no"_s,
                        u"--exit-idle-time=30"_s, u"--disallow-exit"_s, u"--log-target=stderr"_s,
                        u"--load=module-native-protocol-unix auth-anonymous=1 socket="_s +
                            m_dir.filePath(u"native"_s),
                        u"--load=module-null-sink sink_name=veltra_cues rate=44100"_s});
        if (!m_daemon.waitForStarted(5000)) {
            m_failure = u"pulseaudio did not start: "_s + m_daemon.errorString();
            return;
        }
        // Ready once a client gets an answer; a daemon that quits instead
        // cannot run here.
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (m_daemon.state() != QProcess::Running) {
                m_failure = u"pulseaudio quit: "_s + log();
                return;
            }
            QProcess probe;
            probe.start(m_pactl, {u"--server="_s + m_server, u"info"_s});
            if (probe.waitForFinished(3000) && probe.exitCode() == 0) {
                m_ready = true;
                return;
            }
            QTest::qWait(100);
        }
        m_failure = u"pulseaudio did not answer: "_s + log();
    }

    ~PrivatePulse() {
        stop(m_recorder);
        stop(m_daemon);
    }

    bool ready() const { return m_ready; }
    QString failure() const { return m_failure; }
    QString server() const { return m_server; }

    // Records the null sink's monitor as mono 16-bit samples from now on.
    bool startRecording() {
        m_recorder.start(m_parec, {u"--server="_s + m_server, u"--device=veltra_cues.monitor"_s,
                                   u"--raw"_s, u"--format=s16le"_s, u"--rate=44100"_s,
                                   u"--channels=1"_s, u"--latency-msec=20"_s});
        return m_recorder.waitForStarted(5000);
    }

    // Everything recorded so far.
    const QByteArray& recorded() {
        m_recording += m_recorder.readAllStandardOutput();
        return m_recording;
    }

    QString log() const {
        QFile file(m_dir.filePath(u"pulse.log"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    // A test killed half way leaves no daemon behind: on Linux the children get
    // a signal when it dies; elsewhere the daemon quits 30 s after its last
    // client.
    static void dieWithTheTest(QProcess& process) {
#ifdef Q_OS_LINUX
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
        Q_UNUSED(process);
#endif
    }

    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    QTemporaryDir m_dir;
    QString m_parec;
    QString m_pactl;
    QString m_server;
    QString m_failure;
    bool m_ready = false;
    QProcess m_daemon;
    QProcess m_recorder;
    QByteArray m_recording;
};

// The loudest 10 ms window of the samples from byte `from` on.
double loudestWindowRms(const QByteArray& pcm, qsizetype from) {
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    double loudest = 0;
    for (qsizetype start = from / 2; start + kWindow <= count; start += kWindow) {
        double sum = 0;
        for (qsizetype i = start; i < start + kWindow; ++i)
            sum += double(samples[i]) * samples[i];
        loudest = std::max(loudest, std::sqrt(sum / kWindow));
    }
    return loudest;
}

// True when the last `ms` of the recording is quiet: the cue is over.
bool quietTail(const QByteArray& pcm, qsizetype from, int ms) {
    const qsizetype tail = qsizetype(kRate) * ms / 1000 * 2;
    return pcm.size() - from >= tail && loudestWindowRms(pcm, pcm.size() - tail) < kLoudRms;
}

} // namespace

class TestSoundOutput final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_pulse = std::make_unique<PrivatePulse>();
        if (!m_pulse->ready())
            QSKIP(qPrintable(u"no private PulseAudio daemon: "_s + m_pulse->failure()));
        // Before any media object: Qt Multimedia and GStreamer connect to the
        // server named here, never to a desktop session's.
        qputenv("PULSE_SERVER", m_pulse->server().toLocal8Bit());
        qputenv("PULSE_SINK", "veltra_cues");
        QVERIFY(m_pulse->startRecording());
        // parec connects in its own time: cues wait until the monitor flows.
        QTRY_VERIFY_WITH_TIMEOUT(m_pulse->recorded().size() >= kRate / 5 * 2, 10000);
    }

    void cleanupTestCase() { m_pulse.reset(); }

    // Each cue as the service plays it, again and again: from the second time
    // on the player starts a cue after the one before has ended.
    // The program's way too: the player made and played on the sound thread.
    void everyCueReachesTheSink_data() {
        QTest::addColumn<int>("cue");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("threaded");
        for (const bool threaded : {false, true}) {
            const char* how = threaded ? " on the sound thread" : "";
            QTest::addRow("click%s", how) << 0 << 6 << threaded;
            QTest::addRow("success%s", how) << 1 << 2 << threaded;
            QTest::addRow("error%s", how) << 2 << 2 << threaded;
            QTest::addRow("print%s", how) << 3 << 2 << threaded;
            QTest::addRow("cash register%s", how) << 4 << 2 << threaded;
        }
    }
    void everyCueReachesTheSink() {
        QFETCH(int, cue);
        QFETCH(int, times);
        QFETCH(bool, threaded);
        QTest::failOnWarning(QRegularExpression(u"sound failed"_s));
        int clicks = 0;
        auto prefs = makeMemoryPreferences();
        const auto click = [&clicks] { ++clicks; };
        std::unique_ptr<SoundPlayer> player;
        if (threaded)
            player = std::make_unique<ThreadedSoundPlayer>(
                [](std::function<void()> c) {
                    return std::make_unique<QtSoundPlayer>(std::move(c));
                },
                click);
        else
            player = std::make_unique<QtSoundPlayer>(click);
        SoundService sound(std::move(player), *prefs);
        const std::array<void (SoundService::*)(), 5> cues{
            &SoundService::playClick, &SoundService::playSuccess, &SoundService::playError,
            &SoundService::playPrint, &SoundService::playCashRegister};
        for (int round = 0; round < times; ++round) {
            const qsizetype mark = m_pulse->recorded().size();
            (sound.*cues[static_cast<size_t>(cue)])();
            QTRY_VERIFY2_WITH_TIMEOUT(
                loudestWindowRms(m_pulse->recorded(), mark) >= kLoudRms,
                qPrintable(u"round %1: the sink heard nothing (loudest "
                           "%2)\n%3"_s.arg(round)
                               .arg(loudestWindowRms(m_pulse->recorded(), mark))
                               .arg(m_pulse->log())),
                5000);
            QTRY_VERIFY_WITH_TIMEOUT(quietTail(m_pulse->recorded(), mark, 150), 3000);
        }
        QCOMPARE(clicks, 0); // no fallback: the cue itself played
    }

private:
    std::unique_ptr<PrivatePulse> m_pulse;
};

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_sound_output.moc"
