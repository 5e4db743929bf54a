// The device statistics page of a 300-device lounge in the middle of a month:
// 100 PCs, 100 consoles and 100 tables, 12 sessions a device a day with two
// order lines each, and 40 walk-in sales a day, for the 1st to the 15th
// (54,000 sessions), recorded through the journal. In rounds, each case in
// turn:
//   open          the page made and shown (today, and this month's chart),
//                 summed in SQL as the program does
//   month button  "هذا الشهر" pressed on the open page
//   open, parsed  the same page fed the month's entries read and parsed,
//                 as it was before the sums were kept (for comparison)
// Each figure is the median over the rounds.
//
// Usage: build/bench/statistics_bench [rounds, default 9]
// The journal is built once into $VELTRA_STATISTICS_BENCH_DATA (default
// build/bench-data/statistics) and reused.
#include "bench_services.h"
#include "core/journal/journal.h"
#include "core/journal/sqlite_db.h"
#include "core/state/app_state.h"
#include "core/state/memory_state_storage.h"
#include "ui/common/app_context.h"
#include "ui/journal/device_statistics_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

LocalDateTime g_now;

QString deviceName(int d) {
    return d < 100   ? u"Pc "_s + QString::number(d + 1)
           : d < 200 ? u"Arabia "_s + QString::number(d - 99)
                     : u"Table "_s + QString::number(d - 199);
}

void build(const QString& dir) {
    Journal journal(dir);
    journal.load();
    if (journal.lastNumber() > 0)
        return;
    std::fprintf(stderr, "building %s ...\n", qPrintable(dir));
    int n = 0;
    for (int day = 1; day <= 15; ++day) {
        QList<JournalEntry> batch;
        for (int round = 0; round < 12; ++round) {
            for (int d = 0; d < 300; ++d, ++n) {
                JournalEntry e;
                e.type = JournalEntry::Type::Session;
                e.device = deviceName(d);
                e.kind = d < 100 ? u"Pc"_s : d < 200 ? u"Arabia"_s : u"Table"_s;
                e.playSeconds = 1800 + (n * 37) % 5400;
                e.playPrice = double(e.playSeconds / 60 * 25);
                e.lines = {{u"شاي بالحليب"_s, u"مشروبات"_s, 1000.0 + 250 * (n % 4), 1 + n % 2,
                            std::nullopt},
                           {u"نرگيلة (تفاحتين)"_s, u"نرگيلة"_s, 8000, 1, std::nullopt}};
                e.total = e.playPrice + e.linesAmount();
                batch.append(e);
                if (d % 90 == 0) {
                    JournalEntry s;
                    s.type = JournalEntry::Type::Sale;
                    s.lines = {{u"قهوة"_s, u"مشروبات"_s, 2500, 1, std::nullopt}};
                    s.total = 2500;
                    batch.append(s);
                }
            }
        }
        // Each entry at its own moment of the day, 10:00 onwards.
        int k = 0;
        LocalDateTime::setNowSourceForTesting([&k, day] {
            return LocalDateTime(2026, 12, day, 10, 0) + std::chrono::seconds(4 * k++);
        });
        if (const QString error = journal.appendTogether(batch); !error.isEmpty())
            std::fprintf(stderr, "append: %s\n", qPrintable(error));
    }
    LocalDateTime::setNowSourceForTesting([] { return g_now; });
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <typename F> double msOf(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(u"*.info=false\n*.debug=false\n*.warning=false"_s);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    g_now = LocalDateTime(2026, 12, 16, 11, 0);
    LocalDateTime::setNowSourceForTesting([] { return g_now; });
    const QString dir =
        qEnvironmentVariableIsSet("VELTRA_STATISTICS_BENCH_DATA")
            ? qEnvironmentVariable("VELTRA_STATISTICS_BENCH_DATA")
            : QCoreApplication::applicationDirPath() + u"/../bench-data/statistics"_s;
    QDir().mkpath(dir);
    build(dir);

    AppState state(std::make_unique<MemoryStateStorage>());
    state.setSessionTimersEnabled(false);
    Journal journal(dir);
    journal.load();
    bench::Services services(dir);
    AppContext ctx = services.ctx(state);
    ctx.journal = &journal;
    std::printf("%lld entries, %lld session sums\n", journal.count(),
                journal.database()->integer("SELECT count(*) FROM session_sums"));

    const auto sums = [&journal](const LocalDateTime& from, const LocalDateTime& to) {
        return journal.sessionsPerDevicePerDay(from, to);
    };
    const auto version = [&journal] { return journal.lastNumber(); };
    std::vector<double> open, month, parsed;
    for (int r = 0; r < rounds; ++r) {
        DeviceStatisticsScreen* page = nullptr;
        open.push_back(msOf([&] {
            page = new DeviceStatisticsScreen(ctx, sums, version);
            page->resize(1366, 768);
            page->show();
            QCoreApplication::processEvents();
        }));
        month.push_back(msOf([&] {
            page->findChild<QAbstractButton*>(u"period_month"_s)->click();
            QCoreApplication::processEvents();
        }));
        delete page;
        parsed.push_back(msOf([&] {
            page = new DeviceStatisticsScreen(
                ctx, [&journal](const LocalDateTime& from, const LocalDateTime& to) {
                    return journal.between(from, to);
                });
            page->resize(1366, 768);
            page->show();
            QCoreApplication::processEvents();
        }));
        delete page;
    }
    std::printf("rounds %d\nopen          %8.1f ms (min %.1f, max %.1f)\n", rounds, median(open),
                *std::min_element(open.begin(), open.end()),
                *std::max_element(open.begin(), open.end()));
    std::printf("month button  %8.1f ms (min %.1f, max %.1f)\n", median(month),
                *std::min_element(month.begin(), month.end()),
                *std::max_element(month.begin(), month.end()));
    std::printf("open, parsed  %8.1f ms (min %.1f, max %.1f)\n", median(parsed),
                *std::min_element(parsed.begin(), parsed.end()),
                *std::max_element(parsed.begin(), parsed.end()));
    return 0;
}
