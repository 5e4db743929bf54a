// The sales journal's cost against the length of its history: a 40-device
// lounge's journal of 1 day, 1 year and 3 years, built through the program's
// own code (the state's operations and the journal's recorder: about 12
// sessions a device a day with 3 order lines each, 30 walk-in sales and one
// close a day), then, side by side in rounds that take the three in turn:
//   start       the program (build/src/veltra-cashier) from launch to its
//               first frame on that data folder, and its resident memory then
//   append      one walk-in sale recorded (on disk when it returns)
//   day close   the day close page opened
//   statistics  the device statistics page opened on this month
//   sale+page   a walk-in sale with the day close page open
// Each figure is the median over the rounds; each ratio is the median of the
// per-round ratios of the 3-year (and 1-year) figure to the 1-day one, and
// of the 3-year to the 1-year one (the statistics page shows this month,
// which holds one day in the 1-day journal and the same days in the others).
//
// Usage: build/bench/journal_bench [rounds, default 7]
// The data sets are built once into $VELTRA_JOURNAL_BENCH_DATA (default
// build/bench-data/journal) and reused.
#include "bench_services.h"
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/sqlite_db.h"
#include "core/state/app_state.h"
#include "core/state/memory_state_storage.h"
#include "ui/common/app_context.h"
#include "ui/journal/day_close_screen.h"
#include "ui/journal/device_statistics_screen.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

LocalDateTime g_now;

OrderItem item(const QString& name, double price, qint64 quantity) {
    return OrderItem{name, price, quantity, g_now, g_now, std::nullopt};
}

// One day of the lounge, 10:00 to about 02:00, through the state and the recorder.
void playDay(AppState& state, Journal& journal, const QDate& day) {
    static const QStringList drinks = {u"شاي بالحليب"_s,      u"قهوة"_s, u"عصير برتقال"_s,
                                       u"نرگيلة (تفاحتين)"_s, u"برغر"_s, u"بطاطا"_s};
    LocalDateTime t(day.year(), day.month(), day.day(), 10, 0);
    const auto tick = [&t](std::chrono::seconds s) {
        t = t + s;
        g_now = t;
    };
    int n = 0;
    for (int round = 0; round < 12; ++round) {
        for (int d = 1; d <= 40; ++d) {
            const QString device = d <= 20   ? u"Pc "_s + QString::number(d)
                                   : d <= 32 ? u"Arabia "_s + QString::number(d - 20)
                                             : u"Table "_s + QString::number(d - 32);
            tick(6s);
            state.getDeviceData(device).elapsedTime = std::chrono::seconds(1800 + (n * 37) % 5400);
            state.addOrders(device, {item(drinks.at(n % 6), 1000 + 250 * (n % 4), 1 + n % 2),
                                     item(drinks.at((n + 1) % 6), 1500, 1),
                                     item(drinks.at((n + 2) % 6), 750, 2)});
            state.resetDevice(device);
            ++n;
            if (n % 16 == 0) {
                state.addOrders(AppState::directSaleName(), {item(drinks.at(n % 6), 2000, 1)});
            }
        }
    }
    tick(30min);
    DayClose::close(journal, 0.0);
}

QString dataRoot() {
    const QString env = qEnvironmentVariable("VELTRA_JOURNAL_BENCH_DATA");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bench-data/journal"_s
                         : env;
}

// The data folder of a journal of `days` days, ending yesterday's close and
// today's open day with a few sessions.
QString dataSet(int days, const QDate& today) {
    const QString dir = QDir(dataRoot()).filePath(QString::number(days) + u"d"_s);
    const QString done = QDir(dir).filePath(u"built"_s);
    if (QFileInfo::exists(done))
        return dir;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    std::fprintf(stderr, "building %d days in %s ...\n", days, qPrintable(dir));
    QElapsedTimer timer;
    timer.start();
    AppState state(std::make_unique<MemoryStateStorage>());
    state.setSessionTimersEnabled(false);
    Journal journal(dir);
    journal.load();
    JournalRecorder recorder(state, journal);
    // Building only: a day per transaction, no flush per entry.
    journal.database()->exec("PRAGMA synchronous=OFF");
    for (int i = days; i >= 1; --i) {
        journal.database()->exec("BEGIN");
        playDay(state, journal, today.addDays(-i));
        journal.database()->exec("COMMIT");
    }
    journal.close();
    QFile f(done);
    f.open(QIODevice::WriteOnly);
    std::fprintf(stderr, "  %lld ms, %.1f MB\n", static_cast<long long>(timer.elapsed()),
                 static_cast<double>(QFileInfo(QDir(dir).filePath(Journal::fileName)).size()) /
                     1048576.0);
    return dir;
}

qint64 rssKb(qint64 pid) {
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The program from launch to its first frame on the folder: (ms, resident kB).
std::pair<double, double> startProgram(const QString& dir) {
    const QString program = QCoreApplication::applicationDirPath() + u"/../src/veltra-cashier"_s;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_LOGGING_RULES"_s, u"*=false\nveltra.startup.debug=true"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, QDir(dir).filePath(u"config"_s));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    p.start(program, {});
    if (!p.waitForStarted())
        return {-1, -1};
    static const QRegularExpression re(u"first frame: \\S+ (\\d+) cpu ms"_s);
    QByteArray out;
    double ms = -1, kb = -1;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 20000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(20);
        out += p.readAll();
        const auto m = re.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            ms = static_cast<double>(m.captured(1).toLongLong() - t0);
            kb = static_cast<double>(rssKb(p.processId()));
            break;
        }
    }
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    p.waitForFinished();
    for (const QString& d : QDir(dir).entryList({u"safe_data_*"_s}, QDir::Dirs))
        QDir(QDir(dir).filePath(d)).removeRecursively();
    return {ms, kb};
}

double medianOf(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename F> double msOf(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    std::map<QString, double> v;
};

// The in-process figures on one data set.
Figures measureInProcess(const QString& dir) {
    Figures f;
    AppState state(std::make_unique<MemoryStateStorage>());
    state.setSessionTimersEnabled(false);
    Journal journal(dir);
    journal.load();
    JournalRecorder recorder(state, journal);
    bench::Services services(dir);
    AppContext ctx = services.ctx(state);
    ctx.journal = &journal;

    std::vector<double> appends;
    for (int i = 0; i < 9; ++i)
        appends.push_back(
            msOf([&] { state.addOrders(AppState::directSaleName(), {item(u"قهوة"_s, 2500, 1)}); }));
    f.v[u"append"_s] = medianOf(appends);

    DayCloseScreen* page = nullptr;
    f.v[u"day close"_s] = msOf([&] {
        page = new DayCloseScreen(ctx);
        page->resize(1280, 800);
        page->show();
        QCoreApplication::processEvents();
    });
    std::vector<double> sales;
    for (int i = 0; i < 5; ++i)
        sales.push_back(msOf([&] {
            state.addOrders(AppState::directSaleName(), {item(u"برغر"_s, 5000, 1)});
            QCoreApplication::processEvents();
        }));
    f.v[u"sale+page"_s] = medianOf(sales);
    delete page;

    f.v[u"statistics"_s] = msOf([&] {
        auto* stats = new DeviceStatisticsScreen(
            ctx,
            [&journal](const LocalDateTime& from, const LocalDateTime& to) {
                return journal.sessionsPerDevicePerDay(from, to);
            },
            [&journal] { return journal.lastNumber(); });
        stats->resize(1280, 800);
        stats->setPeriod(DeviceStatistics::Period::ThisMonth);
        stats->show();
        QCoreApplication::processEvents();
        delete stats;
    });
    // The sales of this run are taken back out, so every round sees the same data.
    journal.database()->exec("DELETE FROM entries WHERE number > (SELECT max(number) FROM "
                             "entries WHERE type = 'close') AND type = 'sale'");
    return f;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"*.info=false\n*.debug=false\n*.warning=false"_s);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QDate today(2026, 12, 16);
    g_now = LocalDateTime(2026, 12, 16, 11, 0);
    LocalDateTime::setNowSourceForTesting([] { return g_now; });

    const std::vector<int> sizes = {1, 365, 1095};
    std::map<int, QString> dirs;
    for (int days : sizes)
        dirs[days] = dataSet(days, today);
    // The open day: a few sessions after the last close.
    for (int days : sizes) {
        Journal j(dirs[days]);
        j.load();
        if (j.openDay().isEmpty()) {
            AppState state(std::make_unique<MemoryStateStorage>());
            state.setSessionTimersEnabled(false);
            JournalRecorder r(state, j);
            for (int d = 1; d <= 40; ++d) {
                state.getDeviceData(u"Pc "_s + QString::number(d)).elapsedTime = 3600s;
                state.addOrders(u"Pc "_s + QString::number(d), {item(u"قهوة"_s, 2500, 1)});
                state.resetDevice(u"Pc "_s + QString::number(d));
            }
        }
    }

    const QStringList names = {u"start ms"_s,  u"memory MB"_s,  u"append"_s,
                               u"day close"_s, u"statistics"_s, u"sale+page"_s};
    std::map<int, std::map<QString, std::vector<double>>> figures;
    std::map<int, std::map<QString, std::vector<double>>> ratios;
    for (int round = 0; round < rounds; ++round) {
        std::map<int, std::map<QString, double>> thisRound;
        for (int days : sizes) {
            const auto [ms, kb] = startProgram(dirs[days]);
            thisRound[days][u"start ms"_s] = ms;
            thisRound[days][u"memory MB"_s] = kb / 1024.0;
            const Figures f = measureInProcess(dirs[days]);
            for (const auto& [k, v] : f.v)
                thisRound[days][k] = v;
        }
        for (int days : sizes)
            for (const QString& n : names) {
                figures[days][n].push_back(thisRound[days][n]);
                ratios[days][n].push_back(thisRound[days][n] / thisRound[1][n]);
                // This month holds the same days in both long histories.
                ratios[-days][n].push_back(thisRound[days][n] / thisRound[365][n]);
            }
        std::fprintf(stderr, "round %d done\n", round + 1);
    }

    std::printf("%-12s %12s %12s %12s %10s %10s %10s %8s\n", "figure", "1 day", "1 year", "3 years",
                "1y/1d", "3y/1d", "3y/1y", "goal");
    const std::map<QString, const char*> goals = {{u"start ms"_s, "1.1"}, {u"memory MB"_s, "1.1"},
                                                  {u"append"_s, "1.5"},   {u"day close"_s, "2"},
                                                  {u"statistics"_s, "2"}, {u"sale+page"_s, "2"}};
    for (const QString& n : names) {
        std::printf("%-12s %12.2f %12.2f %12.2f %9.2fx %9.2fx %9.2fx %7sx\n", qPrintable(n),
                    medianOf(figures[1][n]), medianOf(figures[365][n]), medianOf(figures[1095][n]),
                    medianOf(ratios[365][n]), medianOf(ratios[1095][n]), medianOf(ratios[-1095][n]),
                    goals.at(n));
    }
    std::printf("(ms unless named; medians of %d interleaved rounds; ratios are medians of the "
                "per-round ratios)\n",
                rounds);
    return 0;
}
