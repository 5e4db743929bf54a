// The head office at scale: a private PostgreSQL server filled with 50
// branches × 3 years of generated journals, then
//   - the owner's month view (OwnerFigures::load, as the owner's page asks),
//     also a day and a week, medians of repeated runs;
//   - one branch's catch-up after a week offline, through the program's own
//     sender (BranchSender, batches of 500, rows built by BranchRows).
//
//   build/bench/branches_bench [--branches 50] [--days 1095] [--per-day 120]
//                              [--offline-per-day 511] [--runs 9]
//
// The history is generated on the server itself (set-based INSERTs), not
// sent through the sender: 50 × 3 years through the network would take
// hours and measure nothing the catch-up does not. The daily sums are built
// from the generated rows as the trigger would have built them.
#include "core/branches/branch_schema.h"
#include "core/branches/branch_sender.h"
#include "core/branches/journal_source.h"
#include "core/branches/owner_figures.h"
#include "core/branches/pq_session.h"
#include "support/private_postgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"bench-password"_s;

struct Options {
    int branches = 50;
    int days = 1095;
    int perDay = 120;
    int offlinePerDay = 511;
    int runs = 9;
};

// A journal held in memory: the week the branch worked offline, chained as
// the journal chains it.
class MemorySource final : public JournalSource {
public:
    QList<StoredEntry> entries;
    void append(const JournalEntry& e) {
        const QString text = e.toText();
        entries.append({e.number, text,
                        journalchain::hashOf(entries.isEmpty() ? QString() : entries.last().hash,
                                             e.number, text)});
    }
    QList<StoredEntry> storedAfter(qint64 number, int limit) const override {
        QList<StoredEntry> out;
        for (const StoredEntry& e : entries)
            if (e.number > number && out.size() < limit)
                out.append(e);
        return out;
    }
    qint64 lastNumber() const override { return entries.isEmpty() ? 0 : entries.last().number; }
    QString hashAt(qint64 number) const override {
        for (const StoredEntry& e : entries)
            if (e.number == number)
                return e.hash;
        return {};
    }
    qint64 takeBack(const QList<StoredEntry>&) override { return 0; }
};

bool exec(PgSession& s, const QString& sql, const QStringList& params = {}) {
    PgError e;
    if (!s.exec(sql, params, &e)) {
        std::fprintf(stderr, "SQL failed: %s\n", qPrintable(e.message));
        return false;
    }
    return true;
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
}

QString branchName(int b) {
    return u"فرع %1"_s.arg(b, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int v = args.at(i + 1).toInt();
        if (args.at(i) == u"--branches"_s)
            o.branches = v;
        else if (args.at(i) == u"--days"_s)
            o.days = v;
        else if (args.at(i) == u"--per-day"_s)
            o.perDay = std::max(2, v);
        else if (args.at(i) == u"--offline-per-day"_s)
            o.offlinePerDay = v;
        else if (args.at(i) == u"--runs"_s)
            o.runs = v;
    }
    if (testsupport::PrivatePostgres::binaries().isEmpty()) {
        std::puts("no PostgreSQL server binaries");
        return 77;
    }
    testsupport::PrivatePostgres pg;
    pg.setDurable(true);
    if (!pg.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(pg.error()));
        return 1;
    }
    auto admin = pg.admin();
    PgError e;
    if (!admin || !BranchSchema::migrate(*admin, &e) ||
        !BranchSchema::addOwner(*admin, u"owner"_s, kPassword, &e) ||
        !BranchSchema::addBranch(*admin, branchName(1), u"branch01"_s, kPassword, &e)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(e.message));
        return 1;
    }
    const QDate first(2023, 1, 1);
    std::printf("filling %d branches x %d days x %d entries a day (%lld entries)\n", o.branches,
                o.days, o.perDay, qint64(o.branches) * o.days * o.perDay);
    QElapsedTimer fill;
    fill.start();
    // The trigger's work is done in bulk below; row by row it would take hours.
    exec(*admin, u"ALTER TABLE veltra.entries DISABLE TRIGGER USER"_s);
    for (int b = 1; b <= o.branches; ++b) {
        // Entry i of day d: a session (eight in ten; kinds in turn), else a
        // walk-in sale; the last of the day is its close.
        if (!exec(*admin,
                  uR"(INSERT INTO veltra.entries (branch, login, number, time, type, day, kind,
                        takings, categories, expected, counted, day_takings, entry)
                      SELECT $1, $6, n, t, ty, dday, k, tk, cat, NULL, NULL, NULL,
                        jsonb_build_object('number', n, 'time', t, 'type', ty, 'device',
                                           coalesce(k, '') || ' ' || (i % 40 + 1), 'total', tk)
                      FROM (
                        SELECT d * $3::int + i + 1 AS n, $2::date + d AS dday, i,
                          ($2::date + d) + interval '10 hours' + i * (interval '15 hours' / $3::int) AS t,
                          CASE WHEN i = $3::int - 1 THEN 'close' WHEN i % 10 < 8 THEN 'session'
                               ELSE 'sale' END AS ty,
                          CASE WHEN i = $3::int - 1 THEN NULL WHEN i % 10 < 8 THEN
                               (ARRAY['Pc', 'Arabia', 'Table'])[i % 3 + 1]
                               ELSE 'البيع المباشر' END AS k,
                          CASE WHEN i = $3::int - 1 THEN 0
                               ELSE 250 * (($4::int * 7 + d * 13 + i * 17) % 40 + 1) END AS tk,
                          CASE WHEN i = $3::int - 1 THEN '{}'::jsonb
                               ELSE jsonb_build_object((ARRAY['مشروبات', 'حلويات', 'أراكيل',
                                 'وجبات'])[i % 4 + 1], jsonb_build_array(1 + i % 3, 750 * (1 + i % 3)))
                          END AS cat
                        FROM generate_series(0, $5::int - 1) d, generate_series(0, $3::int - 1) i
                      ) g)"_s,
                  {branchName(b), first.toString(Qt::ISODate), QString::number(o.perDay),
                   QString::number(b), QString::number(o.days),
                   u"branch%1"_s.arg(b, 2, 10, QLatin1Char('0'))}))
            return 1;
        if (b % 10 == 0)
            std::printf("  %d branches, %.0f s\n", b, double(fill.elapsed()) / 1000.0);
        std::fflush(stdout);
    }
    exec(*admin, uR"(UPDATE veltra.entries c SET day_takings = s.total, expected = s.total,
                       counted = s.total - 250 * (c.number % 5),
                       entry = c.entry || jsonb_build_object('expenses', 0)
                     FROM (SELECT branch, day, sum(takings) AS total FROM veltra.entries
                           WHERE type <> 'close' GROUP BY branch, day) s
                     WHERE c.type = 'close' AND c.branch = s.branch AND c.day = s.day)"_s);
    exec(*admin, uR"(INSERT INTO veltra.daily (day, branch, login, dim, key, count, quantity,
                                               amount)
                     SELECT day, branch, login, 'takings', '', count(*), 0, sum(takings)
                       FROM veltra.entries GROUP BY day, branch, login
                     UNION ALL
                     SELECT day, branch, login, 'kind', kind, count(*), 0, sum(takings)
                       FROM veltra.entries WHERE kind IS NOT NULL GROUP BY day, branch, login, kind
                     UNION ALL
                     SELECT day, branch, login, 'category', c.key, count(*),
                            sum((c.value->>0)::bigint), sum((c.value->>1)::numeric)
                       FROM veltra.entries, jsonb_each(categories) c
                       GROUP BY day, branch, login, c.key)"_s);
    exec(*admin, u"ALTER TABLE veltra.entries ENABLE TRIGGER USER"_s);
    exec(*admin, u"VACUUM ANALYZE veltra.entries"_s);
    exec(*admin, u"VACUUM ANALYZE veltra.daily"_s);
    const auto size = admin->exec(
        u"SELECT pg_size_pretty(pg_database_size(current_database())),"
        u" (SELECT count(*) FROM veltra.entries), (SELECT count(*) FROM veltra.daily)"_s,
        {}, &e);
    std::printf("filled in %.0f s: database %s, %s entries, %s daily rows\n",
                double(fill.elapsed()) / 1000.0, qPrintable(size->at(0).at(0)),
                qPrintable(size->at(0).at(1)), qPrintable(size->at(0).at(2)));

    auto owner = pg.login(u"owner"_s, kPassword, &e);
    if (!owner) {
        std::fprintf(stderr, "owner: %s\n", qPrintable(e.message));
        return 1;
    }
    const QDate middle = first.addDays(o.days / 2);
    for (const auto& [span, name] :
         {std::pair{OwnerFigures::Span::Day, "day"}, std::pair{OwnerFigures::Span::Week, "week"},
          std::pair{OwnerFigures::Span::Month, "month"}}) {
        const auto [from, to] = OwnerFigures::spanOf(span, middle);
        QList<double> times;
        std::optional<OwnerFigures> f;
        for (int r = 0; r < o.runs; ++r) {
            QElapsedTimer t;
            t.start();
            f = OwnerFigures::load(*owner, from, to, &e);
            times.append(double(t.nsecsElapsed()) / 1e6);
            if (!f) {
                std::fprintf(stderr, "owner's view: %s\n", qPrintable(e.message));
                return 1;
            }
        }
        std::printf("owner's %-5s view %s..%s: median %.1f ms (min %.1f, max %.1f) over %d runs;"
                    " %lld branches, %lld closes, %lld day points\n",
                    name, qPrintable(from.toString(Qt::ISODate)),
                    qPrintable(to.toString(Qt::ISODate)), median(times),
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()), o.runs,
                    qint64(f->branches.size()), qint64(f->closes.size()), qint64(f->perDay.size()));
    }

    // One branch back after a week offline.
    MemorySource week;
    qint64 number = qint64(o.days) * o.perDay;
    const QDate back = first.addDays(o.days);
    for (int d = 0; d < 7; ++d)
        for (int i = 0; i < o.offlinePerDay; ++i) {
            JournalEntry en;
            en.number = ++number;
            en.time = LocalDateTime(back.year(), back.month(), back.day() + d, 10, 0) +
                      std::chrono::seconds(i * 100);
            if (i % 17 == 16) {
                en.type = JournalEntry::Type::Sale;
                en.lines = {JournalLine{u"شاي"_s, u"مشروبات"_s, 750.0, 2, std::nullopt}};
                en.total = en.linesAmount();
            } else {
                en.type = JournalEntry::Type::Session;
                en.device = u"Pc %1"_s.arg(i % 40 + 1);
                en.kind = u"Pc"_s;
                en.mode = u"single"_s;
                en.customerCount = 1;
                en.playSeconds = 3600;
                en.playPrice = 2000.0;
                en.lines = {JournalLine{u"شاي"_s, u"مشروبات"_s, 750.0, 1, std::nullopt},
                            JournalLine{u"كيك"_s, u"حلويات"_s, 1250.0, 1, std::nullopt},
                            JournalLine{u"ماء"_s, QString(), 250.0, 2, std::nullopt}};
                en.total = en.playPrice + en.linesAmount();
            }
            week.append(en);
        }
    BranchSender sender(week);
    HeadOfficeSettings s;
    s.server = pg.server(u"branch01"_s);
    s.branch = branchName(1);
    QElapsedTimer catchUp;
    catchUp.start();
    sender.configure(s, kPassword);
    QEventLoop loop;
    QObject::connect(&sender, &BranchSender::caughtUp, &loop, &QEventLoop::quit);
    QObject::connect(&sender, &BranchSender::statusChanged, &loop, [&] {
        if (sender.status().error)
            loop.quit();
    });
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    loop.exec();
    if (sender.status().error || sender.confirmedNumber() != week.lastNumber()) {
        std::fprintf(stderr, "catch-up failed: %s\n", qPrintable(sender.status().error.message));
        return 1;
    }
    std::printf("catch-up after a week offline: %lld entries in %.2f s (%.0f entries/s)\n",
                qint64(week.entries.size()), double(catchUp.nsecsElapsed()) / 1e9,
                double(week.entries.size()) / (double(catchUp.nsecsElapsed()) / 1e9));
    pg.stop(false);
    return 0;
}
