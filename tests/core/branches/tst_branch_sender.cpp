// Branches sending their journals to a private PostgreSQL server, and the
// owner's figures read back from it.
#include "core/branches/branch_rows.h"
#include "core/branches/branch_schema.h"
#include "core/branches/branch_sender.h"
#include "core/branches/owner_figures.h"
#include "core/branches/pq_session.h"
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/journal/journal_totals.h"
#include "core/state/device_registry.h"
#include "support/branch_journal.h"
#include "support/private_postgres.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <map>

using namespace Qt::StringLiterals;
using testsupport::BranchJournal;
using testsupport::PrivatePostgres;

namespace {

// Every login the tests create gets this password. Its space, colon, both kinds of quote and
// semicolon have to survive the SQL that creates the login and the connection that uses it, so a
// quoting mistake on either side shows up as a failed login.
const QString kPassword = u"كلمة سر: 'x\"; DROP"_s;

JournalLine line(const QString& name, const QString& category, double price, qint64 quantity) {
    return JournalLine{name, category, price, quantity, std::nullopt};
}

// What a branch's own closes say, summed: the figures the owner must see.
struct BranchExpect {
    // Sum of the takings of the closed days. Entries made after the last close are not in it.
    double takings = 0.0;
    std::map<QString, double> byKind;
    std::map<QString, double> byCategory;
    std::map<QDate, double> perDay;
    // Kept in the order the journal lists them, because the test compares them with the owner's
    // closes index by index.
    QList<JournalEntry> closes;
};

// Works the expected figures out from the local journal alone, one close at a time, so they do not
// depend on the server they are compared with. A day that is still open adds nothing here; a test
// that includes one must add its takings itself.
BranchExpect expectOf(const Journal& journal) {
    BranchExpect x;
    const QList<JournalEntry> closes = journal.closes();
    for (const JournalEntry& close : closes) {
        const DayCloseFigures figures = DayClose::closedDay(journal, close);
        const DayTotals& t = figures.totals;
        x.takings += t.takings();
        // A kind without sessions gets no key. The maps are later compared whole, so a key holding
        // 0 on one side and missing on the other would count as a difference.
        for (const auto& [kind, s] : t.sessionsByKind)
            if (s.count)
                x.byKind[kind] += s.income;
        // Walk-in sales are filed as one more kind, net of voids. A day with no walk-in sale but a
        // voided walk-in line of 750 still gets the key, with -750.
        if (t.walkInCount || t.walkInVoidAmount != 0.0)
            x.byKind[DeviceRegistry::directSaleName] += t.walkInAmount - t.walkInVoidAmount;
        for (const CategoryTotals& c : t.ordersByCategory)
            x.byCategory[c.category] += c.amount;
        // A business day is dated by its first entry.
        const QDate day =
            figures.entries.isEmpty() ? close.time.date() : figures.entries.first().time.date();
        // Example: entries from 10:00 on 1 March, closed at 02:00 on 2 March, are all counted on 1
        // March. A close with no entries falls back to its own date. Adding instead of assigning
        // keeps two closes that fall on one date.
        x.perDay[day] += t.takings();
        x.closes.append(close);
    }
    return x;
}

} // namespace

// All tests share one PostgreSQL server, one hand-moved clock and one random sequence. Rows stay
// on the server from test to test, so each test works with logins, branch names and journal files
// of its own. Tests run in the order they are declared and draw from the same generator, so adding
// a draw or moving a test changes the random work of those after it. The usual path is addBranch,
// workDay, senderFor, a wait on caughtUp, then a comparison of the server with the journal.
class TestBranchSender final : public QObject {
    Q_OBJECT

    PrivatePostgres m_pg;
    QTemporaryDir m_tmp;
    // The time the whole process sees as now, once initTestCase has installed it. It moves only
    // when a test or workDay sets or advances it, so it stands still while a sender works.
    LocalDateTime m_now;
    QRandomGenerator m_rng;

    // A branch login made on the server for this test only.
    QString addBranch(const QString& branch, const QString& login) {
        // A failure is only logged and the login is returned all the same, so a test learns of it
        // from a later step, such as a sender that does not catch up. The warning in the output is
        // then the place to look.
        auto admin = m_pg.admin();
        PgError e;
        if (!admin || !BranchSchema::addBranch(*admin, branch, login, kPassword, &e))
            qWarning() << "addBranch" << e.message << m_pg.error();
        return login;
    }

    HeadOfficeSettings settingsFor(const QString& branch, const QString& login) const {
        HeadOfficeSettings s;
        s.server = m_pg.server(login);
        s.branch = branch;
        return s;
    }

    // The batch size of 37 is odd on purpose of no round day: a day of 40 events already needs a
    // second batch, so the joins between batches are exercised. The short retry interval lets a
    // sender find a restarted server well within the test timeouts. Both are set before configure,
    // after which the tests need no further call for sending to begin.
    std::unique_ptr<BranchSender> senderFor(BranchJournal& j, const HeadOfficeSettings& s) {
        auto sender = std::make_unique<BranchSender>(j.source());
        sender->setRetryInterval(50);
        sender->setBatchSize(37);
        sender->configure(s, kPassword);
        return sender;
    }

    // Both halves are needed: an idle sender may still be behind the journal, and a matching
    // number may be seen while work is in progress. The journal's last number is read again at
    // each poll, so entries taken back from the server meanwhile are followed too. It compares
    // numbers only; tests where two entries can share a number compare the hashes as well.
    static bool caughtUp(const BranchSender& sender, const BranchJournal& j) {
        return sender.isIdle() && sender.confirmedNumber() == j.journal().lastNumber();
    }

    void advance(int minutes) { m_now = m_now + std::chrono::minutes(minutes); }

    // One business day of random work from 10:00, closed at 02:00 of the next date.
    void workDay(Journal& journal, const QDate& date, int events, bool close = true) {
        m_now = LocalDateTime(date.year(), date.month(), date.day(), 10, 0);
        const QStringList devices{u"Pc 1"_s, u"Pc 2"_s, u"Arabia 1"_s, u"Table 2"_s,
                                  u"جهاز الزاوية"_s};
        // Runs parallel to devices, index by index. The two Pcs share a kind, so their sessions
        // must be added together, and the last device has none, which tests a session without a
        // kind.
        const QStringList kinds{u"Pc"_s, u"Pc"_s, u"Arabia"_s, u"Table"_s, QString()};
        const QList<JournalLine> menu{line(u"شاي"_s, u"مشروبات ساخنة"_s, 750.0, 1),
                                      line(u"كيك، شوكولاتة"_s, u"حلويات"_s, 1250.0, 1),
                                      line(u"ماء"_s, QString(), 250.0, 1),
                                      line(u"أرگيلة تفاحتين"_s, u"أراكيل"_s, 5000.0, 1)};
        for (int i = 0; i < events; ++i) {
            // Keeps the day's work before midnight. With 40 events the division gives 21, so each
            // step is 1 to 20 minutes and the last entry comes at most 800 minutes after 10:00,
            // short of the 840 to midnight. With 300 events it gives 2, so each step is one
            // minute. More than 420 events would leave no range to draw from.
            advance(int(m_rng.bounded(1, 14 * 60 / events)));
            JournalEntry e;
            const int pick = int(m_rng.bounded(10));
            QList<JournalLine> lines;
            // Draws 0 to 3 lines, and the same item may come up twice. The upper bound of bounded
            // is exclusive, so quantities run from 1 to 3.
            for (int n = int(m_rng.bounded(4)); n > 0; --n) {
                JournalLine l = menu.at(int(m_rng.bounded(menu.size())));
                l.quantity = m_rng.bounded(1, 4);
                lines.append(l);
            }
            // Out of ten picks, 0 to 4 make a session, 5 to 7 a sale, 8 a void and 9 a transfer. A
            // transfer gets no lines and no total, so it tests that an entry without money is
            // still sent and counted.
            if (pick < 5) {
                const int d = int(m_rng.bounded(devices.size()));
                e.type = JournalEntry::Type::Session;
                e.device = devices.at(d);
                e.kind = kinds.at(d);
                e.mode = u"single"_s;
                e.customerCount = 1;
                e.playSeconds = m_rng.bounded(60, 4 * 3600);
                // Play prices are multiples of 250, from 0 to 9750, and the menu prices are whole
                // numbers too. Sums of such values are exact in a double whatever the order of
                // adding, which lets the tests compare whole maps of totals for equality.
                e.playPrice = 250.0 * double(m_rng.bounded(0, 40));
                e.lines = lines;
                e.total = e.playPrice + e.linesAmount();
            } else if (pick < 8) {
                e.type = JournalEntry::Type::Sale;
                // A sale must have something in it, so an empty draw becomes one line of the first
                // menu item.
                e.lines = lines.isEmpty() ? QList<JournalLine>{menu.first()} : lines;
                e.total = e.linesAmount();
            } else if (pick < 9) {
                e.type = JournalEntry::Type::Void;
                // Voids fall either on a walk-in sale or on a device, because expectOf takes
                // walk-in voids off the walk-in kind while a device's void follows another path.
                e.device = m_rng.bounded(2) ? DeviceRegistry::directSaleName : u"Pc 1"_s;
                e.lines = {menu.at(int(m_rng.bounded(menu.size())))};
                e.total = e.linesAmount();
            } else {
                e.type = JournalEntry::Type::Transfer;
                e.device = u"Pc 1"_s;
                e.target = u"Pc 2"_s;
            }
            // QVERIFY returns from the function it stands in. A failed append therefore ends
            // workDay and marks the test as failed, but the calling test goes on to its next line
            // with a shorter journal.
            QVERIFY(journal.append(e));
        }
        if (!close)
            return;
        // Closed after midnight, at 02:00 of the next date.
        m_now = LocalDateTime(date.year(), date.month(), date.day(), 26, 0);
        // The counted cash is drawn without regard to what the journal expects, from 0 to 199000,
        // so closes come out over and short and the difference the owner sees is put to a real
        // test.
        const double counted = 1000.0 * double(m_rng.bounded(0, 200));
        QVERIFY(DayClose::close(journal, counted));
    }

    // Runs a query that yields one number. A failed query is logged and gives -1, which no
    // expected count equals, so it cannot pass for an empty table.
    static qint64 count(PgSession& s, const QString& sql, const QStringList& params = {}) {
        PgError e;
        const auto rows = s.exec(sql, params, &e);
        if (!rows) {
            qWarning() << e.message;
            return -1;
        }
        return rows->value(0).value(0).toLongLong();
    }

    using Chain = QList<QPair<qint64, QString>>;

    // A login's rows on the server as (number, hash), in number order.
    Chain serverChain(PgSession& s, const QString& login) {
        // Selects by login, since a branch can change its name while its login stays. When a
        // journal was started again, one number can stand on several rows; the receiving time and
        // the hash then settle their order. A failed query gives an empty chain, which differs
        // from that of any journal with entries.
        PgError e;
        const auto rows = s.exec(u"SELECT number, hash FROM veltra.entries WHERE login = $1"
                                 u" ORDER BY number, received, hash"_s,
                                 {login}, &e);
        Chain c;
        if (!rows) {
            qWarning() << e.message;
            return c;
        }
        for (const PgRow& r : *rows)
            c.append({r.at(0).toLongLong(), r.at(1)});
        return c;
    }
    // Same shape as serverChain, so one comparison covers the count, the order and the content of
    // the entries through their hashes.
    static Chain localChain(const Journal& j) {
        Chain c;
        for (const StoredEntry& e : j.storedAfter(0, std::numeric_limits<int>::max()))
            c.append({e.number, e.hash});
        return c;
    }
    // Adds up the takings from the stored text of the entries, open day included. That is why it
    // suits tests that leave a day open, where expectOf would leave those entries out.
    static double takingsOf(const QList<StoredEntry>& rows) {
        QList<JournalEntry> entries;
        for (const StoredEntry& r : rows)
            entries.append(JournalEntry::fromText(r.text));
        return JournalTotals::summarize(entries).takings();
    }
    static double takingsOf(const Journal& j) {
        return takingsOf(j.storedAfter(0, std::numeric_limits<int>::max()));
    }
    // What the owner sees of every day there is.
    std::optional<OwnerFigures> ownerSees(const PgServer& where = {}) {
        // Without a host it logs in to the shared server; otherwise it opens the server given,
        // which the test with a database of its own needs. The span from 2020 to 2030 is wide
        // enough for the test dates, all in 2025. On failure it logs the reason and returns
        // nothing, so callers check the result before using it.
        PgError e;
        std::unique_ptr<PgSession> owner;
        if (where.host.isEmpty()) {
            owner = m_pg.login(u"owner"_s, kPassword, &e);
        } else {
            owner = std::make_unique<PqSession>();
            if (!owner->open(where, kPassword, &e))
                owner.reset();
        }
        if (!owner) {
            qWarning() << e.message;
            return std::nullopt;
        }
        auto f = OwnerFigures::load(*owner, QDate(2020, 1, 1), QDate(2030, 12, 31), &e);
        if (!f)
            qWarning() << e.message;
        return f;
    }
    // Every row the daily sums saw, once each.
    qint64 dailyCount(PgSession& s, const QString& login) {
        // The takings rows of the daily sums carry a count of the entries behind them, including
        // entries that bring no money. If it equals the number of entries stored, none was added
        // twice or left out. With no rows at all, coalesce turns the missing sum into 0.
        return count(s,
                     u"SELECT coalesce(sum(count), 0) FROM veltra.daily WHERE login = $1"
                     u" AND dim = 'takings'"_s,
                     {login});
    }
    // Looks at the first break listed for the branch and at no other. A break at the given number
    // that comes after another one of the same branch gives false.
    static bool hasBreak(const OwnerFigures& f, const QString& branch, qint64 number) {
        for (const OwnerFigures::ChainBreak& b : f.chainBreaks)
            if (b.branch == branch)
                return b.firstNumber == number;
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        // A fixed seed makes each full run repeat the same work. It is printed so that a failing
        // run can be matched to its data.
        const quint32 seed = 20250301;
        qInfo() << "seed" << seed;
        m_rng.seed(seed);
        // The source captures this object, so cleanupTestCase has to take it out again before the
        // object goes away.
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        auto admin = m_pg.admin();
        QVERIFY2(admin, qPrintable(m_pg.error()));
        PgError e;
        QVERIFY2(BranchSchema::migrate(*admin, &e), qPrintable(e.message));
        // Running it again finds the version and changes nothing.
        QVERIFY2(BranchSchema::migrate(*admin, &e), qPrintable(e.message));
        QCOMPARE(BranchSchema::version(*admin, &e), BranchSchema::kVersion);
        // The one owner login on the shared server. ownerSees uses it unless it is given another
        // server.
        QVERIFY2(BranchSchema::addOwner(*admin, u"owner"_s, kPassword, &e), qPrintable(e.message));
    }
    void cleanupTestCase() {
        LocalDateTime::setNowSourceForTesting({});
        m_pg.stop(false);
    }

    void twoBranchesAddUpToTheirCloses() {
        const QString a = u"فرع الكرادة"_s, b = u"فرع المنصور (2)"_s;
        addBranch(a, u"karrada"_s);
        addBranch(b, u"mansour"_s);
        BranchJournal ja(m_tmp.filePath(u"two-a"_s)), jb(m_tmp.filePath(u"two-b"_s));
        for (int d = 1; d <= 4; ++d) {
            workDay(ja.journal(), QDate(2025, 3, d), 40);
            workDay(jb.journal(), QDate(2025, 3, d), 25);
        }
        // Half of a fifth day, still open: it is on the server, in no close.
        workDay(ja.journal(), QDate(2025, 3, 5), 10, false);
        auto sa = senderFor(ja, settingsFor(a, u"karrada"_s));
        auto sb = senderFor(jb, settingsFor(b, u"mansour"_s));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sa, ja), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sb, jb), 30000);
        QCOMPARE(sa->status().waiting, 0);
        QVERIFY(sa->status().lastSent.isValid());
        QCOMPARE(sa->status().error.kind, PgError::Kind::None);

        PgError e;
        auto owner = m_pg.login(u"owner"_s, kPassword, &e);
        QVERIFY2(owner, qPrintable(e.message));
        const auto [from, to] = OwnerFigures::spanOf(OwnerFigures::Span::Month, QDate(2025, 3, 17));
        QCOMPARE(from, QDate(2025, 3, 1));
        QCOMPARE(to, QDate(2025, 3, 31));
        // Only the closed days: the fifth is still open.
        const auto f = OwnerFigures::load(*owner, from, QDate(2025, 3, 4), &e);
        QVERIFY2(f, qPrintable(e.message));
        const BranchExpect xa = expectOf(ja.journal()), xb = expectOf(jb.journal());
        QCOMPARE(f->branches.size(), 2);
        QCOMPARE(f->takingsOf(a), xa.takings);
        QCOMPARE(f->takingsOf(b), xb.takings);
        QCOMPARE(f->takings(), xa.takings + xb.takings);

        // Picks each branch's share out of the joint figures and adds up rows with the same key
        // before comparing. The maps must match key for key, so a kind or category that belongs to
        // the other branch, or one that is missing, fails even if the totals agree.
        for (const auto& [branch, x] : {std::pair{a, &xa}, std::pair{b, &xb}}) {
            std::map<QString, double> kinds, categories;
            for (const OwnerFigures::Share& s : f->byKind)
                if (s.branch == branch)
                    kinds[s.key] += s.amount;
            for (const OwnerFigures::Share& s : f->byCategory)
                if (s.branch == branch)
                    categories[s.key] += s.amount;
            QCOMPARE(kinds, x->byKind);
            QCOMPARE(categories, x->byCategory);
            std::map<QDate, double> perDay;
            for (const OwnerFigures::DayPoint& p : f->perDay)
                if (p.branch == branch)
                    perDay[p.day] += p.takings;
            QCOMPARE(perDay, x->perDay);
            QList<OwnerFigures::Close> closes;
            for (const OwnerFigures::Close& c : f->closes)
                if (c.branch == branch)
                    closes.append(c);
            QCOMPARE(closes.size(), x->closes.size());
            for (qsizetype i = 0; i < closes.size(); ++i) {
                const JournalEntry& local = x->closes.at(i);
                QCOMPARE(closes.at(i).number, local.number);
                QCOMPARE(closes.at(i).counted, local.countedCash);
                QCOMPARE(closes.at(i).expected, local.expectedCash);
                QCOMPARE(closes.at(i).difference(), local.countedCash - local.expectedCash);
                // A day's takings are worked out again from the journal that holds the close: the
                // first branch's for a, the second's otherwise. Using the wrong journal would
                // total another branch's entries.
                QCOMPARE(closes.at(i).takings,
                         DayClose::closedDay(ja.journal().closes().contains(local) && branch == a
                                                 ? ja.journal()
                                                 : jb.journal(),
                                             local)
                             .totals.takings());
                // Closed after midnight, dated by the day it served.
                QCOMPARE(closes.at(i).day, QDate(2025, 3, int(i) + 1));
            }
        }

        // The open fifth day counts once the span reaches it.
        const auto withOpen = OwnerFigures::load(*owner, from, to, &e);
        QVERIFY(withOpen);
        QCOMPARE(withOpen->takingsOf(a),
                 xa.takings + JournalTotals::summarize(ja.journal().openDay()).takings());
    }

    void serverStoppedDuringSendLosesNothingAndDoublesNothing() {
        const QString branch = u"فرع زيونة"_s;
        addBranch(branch, u"zayouna"_s);
        BranchJournal j(m_tmp.filePath(u"stopped"_s));
        for (int d = 1; d <= 6; ++d)
            workDay(j.journal(), QDate(2025, 4, d), 300);
        auto sender = senderFor(j, settingsFor(branch, u"zayouna"_s));
        sender->setBatchSize(20);
        // Six days of 300 events make at least 1800 entries, or 90 batches of 20. Waiting for just
        // the first confirmation means the server is stopped with most of the journal still to go.
        QTRY_VERIFY_WITH_TIMEOUT(sender->confirmedNumber() > 0, 20000);
        QVERIFY(m_pg.stop(true));
        QTRY_COMPARE_WITH_TIMEOUT(sender->status().error.kind, PgError::Kind::Unreachable, 20000);
        // Shows that the stop really came in the middle of sending. Had everything been confirmed
        // already, the rest of the test would prove nothing about recovery.
        QVERIFY(sender->status().waiting > 0);
        // Work goes on meanwhile.
        workDay(j.journal(), QDate(2025, 4, 7), 30);
        sender->notifyAppended();
        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 60000);
        QCOMPARE(sender->status().error.kind, PgError::Kind::None);

        auto admin = m_pg.admin();
        QVERIFY(admin);
        const qint64 last = j.journal().lastNumber();
        QCOMPARE(
            count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {branch}),
            last);
        // Taken with the total count above, this rules out both gaps and doubles: there are as
        // many rows as the last number, and as many different numbers between 1 and that number.
        QCOMPARE(count(*admin,
                       u"SELECT count(DISTINCT number) FROM veltra.entries WHERE branch = $1 AND "
                       u"number BETWEEN 1 AND $2"_s,
                       {branch, QString::number(last)}),
                 last);
        // The daily sums saw each row once.
        QCOMPARE(
            count(*admin,
                  u"SELECT sum(count) FROM veltra.daily WHERE branch = $1 AND dim = 'takings'"_s,
                  {branch}),
            last);
        PgError e;
        // Both sums are made by the server and compared as the text it returns, so no rounding on
        // the client can hide a difference between the entries and the daily sums.
        const auto sums = admin->exec(
            u"SELECT (SELECT sum(takings) FROM veltra.entries WHERE branch = $1),"
            u" (SELECT sum(amount) FROM veltra.daily WHERE branch = $1 AND dim = 'takings')"_s,
            {branch}, &e);
        QVERIFY2(sums, qPrintable(e.message));
        QCOMPARE(sums->at(0).at(0), sums->at(0).at(1));
        const auto stored = admin->exec(
            u"SELECT entry::text FROM veltra.entries WHERE branch = $1 AND number = $2"_s,
            {branch, QString::number(last)}, &e);
        QVERIFY(stored && stored->size() == 1);
        // The entry is parsed and compared as a journal entry, not as text, because the server's
        // JSON may be spaced or ordered differently from what was sent.
        const JournalEntry back = JournalEntry::fromJson(
            nlohmann::ordered_json::parse(stored->at(0).at(0).toStdString()));
        QCOMPARE(back, j.journal().entriesAfter(last - 1, 1).value(0));
    }

    void offlineDayCatchesUpInOrder() {
        const QString branch = u"فرع الأعظمية"_s;
        addBranch(branch, u"adhamiya"_s);
        BranchJournal j(m_tmp.filePath(u"offline"_s));
        workDay(j.journal(), QDate(2025, 5, 1), 20);
        auto sender = senderFor(j, settingsFor(branch, u"adhamiya"_s));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 20000);
        const qint64 before = j.journal().lastNumber();

        QVERIFY(m_pg.stop(true));
        // These calls come with no new entry behind them. The waiting count checked below must
        // equal the entries added since the stop, so a notice by itself must not raise it.
        for (int n = 0; n < 5; ++n)
            sender->notifyAppended(); // nothing waits on the network meanwhile
        workDay(j.journal(), QDate(2025, 5, 2), 120);
        for (qint64 n = before + 1; n <= j.journal().lastNumber(); ++n)
            sender->notifyAppended();
        QTRY_COMPARE_WITH_TIMEOUT(sender->status().error.kind, PgError::Kind::Unreachable, 20000);
        QCOMPARE(sender->status().waiting, j.journal().lastNumber() - before);

        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        // No call: the sender finds the server again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 60000);
        QCOMPARE(sender->status().waiting, 0);

        auto admin = m_pg.admin();
        PgError e;
        const auto rows = admin->exec(
            u"SELECT number, received, day FROM veltra.entries WHERE branch = $1 ORDER BY number"_s,
            {branch}, &e);
        QVERIFY2(rows, qPrintable(e.message));
        QCOMPARE(rows->size(), j.journal().lastNumber());
        for (qsizetype i = 0; i < rows->size(); ++i) {
            // Rows come back ordered by number, so row 0 must be number 1, row 1 number 2 and so
            // on; a gap or a double shifts all that follow.
            QCOMPARE(rows->at(i).at(0).toLongLong(), i + 1);
            if (i > 0) // stored in number order
                QVERIFY2(rows->at(i - 1).at(1) <= rows->at(i).at(1), qPrintable(rows->at(i).at(0)));
            // The first day's close was made at 02:00 on 2 May, yet it lies below the before mark
            // and must carry 1 May. This checks that the server dates an entry by its business
            // day, not by its clock time.
            QCOMPARE(rows->at(i).at(2), i < before ? u"2025-05-01"_s : u"2025-05-02"_s);
        }
    }

    void wrongPasswordAndRefusedTlsAreReported_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("tlsMode");
        QTest::addColumn<int>("kind");
        QTest::newRow("wrong password")
            << u"not it"_s << u"prefer"_s << int(PgError::Kind::Authentication);
        QTest::newRow("empty password")
            << QString() << u"prefer"_s << int(PgError::Kind::Authentication);
        QTest::newRow("TLS required, server has none")
            << kPassword << u"require"_s << int(PgError::Kind::Tls);
        QTest::newRow("verify-full, server has none")
            << kPassword << u"verify-full"_s << int(PgError::Kind::Tls);
    }
    void wrongPasswordAndRefusedTlsAreReported() {
        QFETCH(QString, password);
        QFETCH(QString, tlsMode);
        QFETCH(int, kind);
        const QString branch = u"فرع الجادرية"_s;
        addBranch(branch, u"jadriya"_s);
        // Each data row needs a fresh journal file, so its tag goes into the name with spaces and
        // commas replaced. "TLS required, server has none" becomes
        // "refused-TLS_required__server_has_none".
        BranchJournal j(m_tmp.filePath(
            u"refused-"_s +
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_')));
        workDay(j.journal(), QDate(2025, 6, 1), 5);
        // Built by hand because senderFor would configure it with the right password, and here
        // both the password and the TLS mode change from row to row.
        BranchSender sender(j.source());
        sender.setRetryInterval(50);
        HeadOfficeSettings s = settingsFor(branch, u"jadriya"_s);
        s.server.tlsMode = tlsMode;
        sender.configure(s, password);
        QTRY_COMPARE_WITH_TIMEOUT(int(sender.status().error.kind), kind, 20000);
        QCOMPARE(sender.status().waiting, j.journal().lastNumber());
        QVERIFY(!pgErrorText(sender.status().error).isEmpty());
        auto admin = m_pg.admin();
        // All four data rows use the same branch, so a count of 0 also means that none of the
        // earlier rows left an entry behind.
        QCOMPARE(
            count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {branch}), 0);
    }

    void tlsOnlyServerRefusesPlainAndUntrustedLogins() {
        QVERIFY(m_pg.stop(false));
        QVERIFY2(m_pg.start(true), qPrintable(m_pg.error()));
        // Later tests expect the server in its usual mode. The guard restarts it that way even
        // when a check below fails and returns early.
        auto restore = qScopeGuard([this] {
            m_pg.stop(false);
            m_pg.start(false);
        });
        addBranch(u"فرع الكاظمية"_s, u"kadhimiya"_s);
        PgError why;
        QVERIFY(!m_pg.login(u"kadhimiya"_s, kPassword, &why, u"disable"_s));
        QCOMPARE(why.kind, PgError::Kind::Tls);
        // Self-signed: encrypted but not trusted when the name must be verified.
        QVERIFY(!m_pg.login(u"kadhimiya"_s, kPassword, &why, u"verify-full"_s));
        QCOMPARE(why.kind, PgError::Kind::Tls);
        // The require mode asks for encryption without checking who issued the certificate, so the
        // self-signed server is accepted. The prefer mode takes TLS when the server offers it, so
        // it gets in as well.
        QVERIFY2(m_pg.login(u"kadhimiya"_s, kPassword, &why, u"require"_s),
                 qPrintable(why.message));
        QVERIFY2(m_pg.login(u"kadhimiya"_s, kPassword, &why, u"prefer"_s), qPrintable(why.message));
    }

    void branchLoginCannotWriteAnotherBranchsRows() {
        const QString mine = u"فرع الدورة"_s, other = u"فرع الشعلة"_s;
        addBranch(mine, u"dora"_s);
        addBranch(other, u"shula"_s);
        BranchJournal j(m_tmp.filePath(u"rls"_s));
        workDay(j.journal(), QDate(2025, 7, 1), 8);
        {
            // The other branch's entries are stored first. Without them, the later check that dora
            // sees one row could not tell hidden rows from an empty table.
            auto sender = senderFor(j, settingsFor(other, u"shula"_s));
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 20000);
        }
        PgError e;
        auto dora = m_pg.login(u"dora"_s, kPassword, &e);
        QVERIFY2(dora, qPrintable(e.message));
        // Number 900 is far above what a day of 8 events reaches, so a refusal cannot come from a
        // clash of numbers. The row has no hash, previous hash or body, which makes it serve again
        // below as the row put_entries must turn down.
        const QString row = u"[{\"number\": 900, \"time\": \"2025-07-01T12:00:00\", \"type\": "
                            u"\"sale\", \"kind\": null, \"takings\": 1000.0, \"categories\": {},"
                            u" \"expected\": null, \"counted\": null, \"entry\": {}}]"_s;
        const QString insert =
            u"INSERT INTO veltra.entries (branch, number, time, type, day, takings, entry)"
            u" SELECT $1, (r->>'number')::bigint, (r->>'time')::timestamp, r->>'type',"
            u" (r->>'time')::date, (r->>'takings')::numeric, r->'entry'"
            u" FROM jsonb_array_elements($2::jsonb) r"_s;
        // Rows go in through the server's own function only, under the
        // session's login whatever they name.
        QVERIFY(!dora->exec(insert, {other, row}, &e));
        QCOMPARE(e.kind, PgError::Kind::Permission);
        QVERIFY(!dora->exec(insert, {mine, row}, &e));
        QCOMPARE(e.kind, PgError::Kind::Permission);
        // The row carries its chain fields but claims the other branch and login. It is accepted,
        // and the counts below show where it went: one row for dora's own branch, and no more for
        // the other than its own journal holds.
        const QString chained =
            u"[{\"number\": 900, \"time\": \"2025-07-01T12:00:00\", \"type\": \"sale\","
            u" \"kind\": null, \"takings\": 1000.0, \"categories\": {}, \"expected\": null,"
            u" \"counted\": null, \"entry\": {}, \"branch\": \"فرع الشعلة\","
            u" \"login\": \"shula\", \"hash\": \"ab\", \"prev\": \"cd\", \"body\": \"{}\"}]"_s;
        QVERIFY2(dora->exec(u"SELECT veltra.put_entries($1::jsonb)"_s, {chained}, &e),
                 qPrintable(e.message));
        // A row without its place in the chain is refused.
        QVERIFY(!dora->exec(u"SELECT veltra.put_entries($1::jsonb)"_s, {row}, &e));
        // Its own rows only, and none changed or removed afterwards.
        QCOMPARE(count(*dora, u"SELECT count(*) FROM veltra.entries"_s), 1);
        QCOMPARE(count(*dora, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {mine}),
                 1);
        // Row rules alone would let a statement succeed while touching no rows. The permission
        // error shows that the login has no right to change entries at all, its own included.
        QVERIFY(!dora->exec(u"UPDATE veltra.entries SET takings = 0"_s, {}, &e));
        QCOMPARE(e.kind, PgError::Kind::Permission);
        QVERIFY(!dora->exec(u"DELETE FROM veltra.entries"_s, {}, &e));
        QCOMPARE(e.kind, PgError::Kind::Permission);
        QVERIFY(!dora->exec(u"DELETE FROM veltra.daily"_s, {}, &e));
        QVERIFY(!dora->exec(u"SELECT * FROM veltra.daily"_s, {}, &e));

        // A sender naming another branch than its login's is refused and writes nothing.
        BranchJournal j2(m_tmp.filePath(u"rls-2"_s));
        workDay(j2.journal(), QDate(2025, 7, 2), 3);
        BranchSender sender(j2.source());
        sender.setRetryInterval(50);
        sender.configure(settingsFor(other, u"dora"_s), kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(sender.status().error.kind, PgError::Kind::Permission, 20000);
        auto admin = m_pg.admin();
        QCOMPARE(count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {other}),
                 j.journal().lastNumber());
        QCOMPARE(count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {mine}),
                 1);
    }

    void aBatchSentTwiceCountsOnce() {
        const QString branch = u"فرع البياع"_s;
        addBranch(branch, u"bayaa"_s);
        BranchJournal j(m_tmp.filePath(u"twice"_s));
        workDay(j.journal(), QDate(2025, 8, 1), 30);
        for (int round = 0; round < 2; ++round) {
            // A new sender each time starts from what the server holds; the
            // link below sends everything again regardless.
            BranchLink link(m_pg.server(u"bayaa"_s), kPassword, branch,
                            [](QString*) { return std::make_unique<PqSession>(); });
            QSignalSpy sent(&link, &BranchLink::sent);
            QSignalSpy failed(&link, &BranchLink::failed);
            // Hands over the whole journal together with the hash that stands before its first
            // entry, so the batch is tied to the start of the chain. The signals are counted right
            // after the call with no event loop in between, so the link must have finished by the
            // time send returns.
            link.send(BranchRows::batch(j.journal().storedAfter(0, std::numeric_limits<int>::max()),
                                        j.journal().hashAt(0)),
                      j.journal().lastNumber());
            QCOMPARE(failed.count(), 0);
            QCOMPARE(sent.count(), 1);
        }
        auto admin = m_pg.admin();
        QCOMPARE(
            count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {branch}),
            j.journal().lastNumber());
        QCOMPARE(
            count(*admin,
                  u"SELECT sum(count) FROM veltra.daily WHERE branch = $1 AND dim = 'takings'"_s,
                  {branch}),
            j.journal().lastNumber());
    }

    // A lounge whose journal went back to an older copy after sending: what
    // the server holds after the copy comes back first and the journal goes
    // on after it; sales made before the server is reached are a journal
    // started again, stored beside the first run and never skipped.
    void restoredCopyTakesBackWhatTheServerHolds_data() {
        QTest::addColumn<bool>("salesFirst");
        QTest::newRow("restored, then the server reached") << false;
        QTest::newRow("sales before the server is reached") << true;
    }
    void restoredCopyTakesBackWhatTheServerHolds() {
        QFETCH(bool, salesFirst);
        const QString branch = salesFirst ? u"فرع السيدية"_s : u"فرع الغزالية"_s;
        const QString login = salesFirst ? u"saydiya"_s : u"ghazaliya"_s;
        addBranch(branch, login);
        BranchJournal j(m_tmp.filePath(login));
        workDay(j.journal(), QDate(2025, 9, 1), 30);
        const QString copy = m_tmp.filePath(login + u"-copy.sqlite3"_s);
        JournalBackups::copy(*j.journal().database(), copy);
        const qint64 copyLast = j.journal().lastNumber();
        workDay(j.journal(), QDate(2025, 9, 2), 45);
        auto sender = senderFor(j, settingsFor(branch, login));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        const qint64 sent = j.journal().lastNumber();
        // The chain and the takings are noted while the journal still holds the full first run;
        // after the restore the journal itself can no longer tell what was sent.
        const Chain before = localChain(j.journal());
        const double sentTakings = takingsOf(j.journal());
        // The sender reads from this journal, so it is let go before the journal is replaced
        // underneath it. A new one is made afterwards and has to learn the server's position
        // afresh.
        sender.reset();

        QCOMPARE(j.journal().restore(copy), QString());
        QCOMPARE(j.journal().lastNumber(), copyLast);
        // These sales take numbers from copyLast + 1 on, which the server already holds with other
        // hashes. This is the clash the second data row is about.
        if (salesFirst)
            workDay(j.journal(), QDate(2025, 9, 3), 12, false);
        const QList<StoredEntry> fresh = j.journal().storedAfter(copyLast, 1000);
        sender = senderFor(j, settingsFor(branch, login));
        // Not "all sent" before the server has said where it stands.
        QVERIFY(!sender->status().confirmed);
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        QVERIFY(sender->status().confirmed);
        QCOMPARE(sender->status().waiting, 0);

        auto admin = m_pg.admin();
        QVERIFY(admin);
        if (!salesFirst) {
            // What the server holds beyond the copy, and nothing more, must come back: with a copy
            // ending at 31 and 77 entries sent, that is 46. The chain then has to equal the one
            // noted before the restore.
            QCOMPARE(sender->status().takenBack, sent - copyLast);
            QCOMPARE(localChain(j.journal()), before);
            // And goes on after them, under new numbers.
            workDay(j.journal(), QDate(2025, 9, 3), 12, false);
            sender->notifyAppended();
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
            QCOMPARE(serverChain(*admin, login), localChain(j.journal()));
            QCOMPARE(dailyCount(*admin, login), j.journal().lastNumber());
            const auto f = ownerSees();
            QVERIFY(f);
            QCOMPARE(f->takingsOf(branch), takingsOf(j.journal()));
            QVERIFY(!hasBreak(*f, branch, copyLast + 1));
        } else {
            // Both runs are on the server, each entry once: the first run
            // whole, and every entry of the journal as it is now.
            const Chain server = serverChain(*admin, login);
            // Numbers overlap, so entries are told apart by hash. With a copy ending at 31, 77
            // entries sent and 12 fresh ones, numbers 32 to 43 stand twice and the server holds 89
            // rows.
            QCOMPARE(server.size(), sent + fresh.size());
            for (const auto& held : before)
                QVERIFY2(server.contains(held), qPrintable(QString::number(held.first)));
            for (const auto& mine : localChain(j.journal()))
                QVERIFY2(server.contains(mine), qPrintable(QString::number(mine.first)));
            QCOMPARE(dailyCount(*admin, login), server.size());
            const auto f = ownerSees();
            QVERIFY(f);
            QCOMPARE(f->takingsOf(branch), sentTakings + takingsOf(fresh));
            // The owner is told where the branch's journal started again.
            QVERIFY(hasBreak(*f, branch, copyLast + 1));
        }
    }

    // A new PC of an existing branch: its empty journal takes back the
    // branch's history first; one that sold before reaching the server
    // sends its own entries beside the history instead of having them
    // taken for entries the server already holds.
    void replacementPcTakesBackTheBranchsHistory_data() {
        QTest::addColumn<int>("salesFirst");
        QTest::newRow("empty journal") << 0;
        QTest::newRow("20 sales before the server is reached") << 20;
    }
    void replacementPcTakesBackTheBranchsHistory() {
        QFETCH(int, salesFirst);
        const QString branch = salesFirst ? u"فرع الشعب"_s : u"فرع البلديات"_s;
        const QString login = salesFirst ? u"shaab"_s : u"baladiyat"_s;
        addBranch(branch, login);
        BranchJournal old(m_tmp.filePath(login + u"-old"_s));
        workDay(old.journal(), QDate(2025, 10, 1), 60);
        workDay(old.journal(), QDate(2025, 10, 2), 50);
        {
            auto sender = senderFor(old, settingsFor(branch, login));
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, old), 30000);
        }
        const qint64 history = old.journal().lastNumber();

        BranchJournal pc(m_tmp.filePath(login + u"-new"_s));
        // The clock still stands where the old PC's last close left it, so these sales all carry
        // the same time. They are numbered from 1, just like the history the server holds.
        for (int i = 0; i < salesFirst; ++i) {
            JournalEntry sale;
            sale.type = JournalEntry::Type::Sale;
            sale.lines = {line(u"شاي"_s, u"مشروبات ساخنة"_s, 750.0, 1 + i % 3)};
            sale.total = sale.linesAmount();
            QVERIFY(pc.journal().append(sale));
        }
        auto sender = senderFor(pc, settingsFor(branch, login));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, pc), 30000);
        auto admin = m_pg.admin();
        QVERIFY(admin);
        const auto f = ownerSees();
        QVERIFY(f);
        if (!salesFirst) {
            QCOMPARE(pc.journal().lastNumber(), history);
            QCOMPARE(localChain(pc.journal()), localChain(old.journal()));
            // A journal that has not been verified since it took the history back has no result to
            // judge, and passes. If there is one, it must be good.
            QVERIFY(pc.journal().lastVerification() ? pc.journal().lastVerification()->ok() : true);
            workDay(pc.journal(), QDate(2025, 10, 3), 15);
            sender->notifyAppended();
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, pc), 30000);
            QCOMPARE(serverChain(*admin, login), localChain(pc.journal()));
            QCOMPARE(dailyCount(*admin, login), pc.journal().lastNumber());
            const auto after = ownerSees();
            QVERIFY(after);
            QCOMPARE(after->takingsOf(branch), takingsOf(pc.journal()));
            QVERIFY(after->chainBreaks.isEmpty() || !hasBreak(*after, branch, 1));
        } else {
            // The new PC's first entries are on the server, none skipped.
            const Chain server = serverChain(*admin, login);
            // Both runs start at number 1. Had the server matched on the number alone, the 20 new
            // sales would be missing from this total.
            QCOMPARE(server.size(), history + salesFirst);
            for (const auto& mine : localChain(pc.journal()))
                QVERIFY2(server.contains(mine), qPrintable(QString::number(mine.first)));
            QCOMPARE(dailyCount(*admin, login), server.size());
            QCOMPARE(f->takingsOf(branch), takingsOf(old.journal()) + takingsOf(pc.journal()));
            QVERIFY(hasBreak(*f, branch, 1));
        }
    }

    // add-branch again with a new name for the same login renames the
    // branch: nothing is sent again, the month counts each entry once,
    // under the new name.
    void renamedBranchCountsOnce() {
        const QString before = u"فرع الحارثية"_s, after = u"فرع الحارثية الجديد"_s;
        const QString login = u"harthiya"_s;
        addBranch(before, login);
        BranchJournal j(m_tmp.filePath(login));
        workDay(j.journal(), QDate(2025, 11, 1), 40);
        {
            auto sender = senderFor(j, settingsFor(before, login));
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        }
        // The rename has to reach the server before the next sender starts, because a sender that
        // names another branch than its login's is refused.
        addBranch(after, login);
        auto sender = senderFor(j, settingsFor(after, login));
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        workDay(j.journal(), QDate(2025, 11, 2), 20);
        sender->notifyAppended();
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);

        auto admin = m_pg.admin();
        // Rows are found by login, so entries stored under the old name and entries sent under the
        // new one form one chain. A second sending under the new name would make it longer than
        // the local one.
        QCOMPARE(serverChain(*admin, login), localChain(j.journal()));
        QCOMPARE(dailyCount(*admin, login), j.journal().lastNumber());
        const auto f = ownerSees();
        QVERIFY(f);
        QCOMPARE(f->takingsOf(after), takingsOf(j.journal()));
        QCOMPARE(f->takingsOf(before), 0.0);
        for (const OwnerFigures::Close& c : f->closes)
            QVERIFY(c.branch != before);
        QCOMPARE(std::count_if(f->closes.begin(), f->closes.end(),
                               [&](const OwnerFigures::Close& c) { return c.branch == after; }),
                 qsizetype(2));
    }

    // A server of the first version, holding a branch's rows and the
    // doubled history of an earlier rename, brought forward by setup: the
    // doubled rows go, the sums are made again, the lounge's next sending
    // gives the rows their chain without counting them again.
    void firstVersionServerIsBroughtForward() {
        auto admin = m_pg.admin();
        PgError e;
        // The older schema gets a database of its own, so the tables the other tests use stay at
        // the current version. Logins in PostgreSQL belong to the whole server, so the owner login
        // exists already when it is added here.
        QVERIFY(admin->exec(u"CREATE DATABASE veltra_first"_s, {}, &e));
        PgServer where = m_pg.server(PrivatePostgres::adminUser());
        where.database = u"veltra_first"_s;
        PqSession first;
        QVERIFY2(first.open(where, m_pg.adminPassword(), &e), qPrintable(e.message));
        QVERIFY2(BranchSchema::migrate(first, &e, 1), qPrintable(e.message));
        QCOMPARE(BranchSchema::version(first, &e), 1);
        const QString oldName = u"فرع الكرخ"_s, newName = u"فرع الكرخ الأول"_s;
        const QString login = u"karkh"_s;
        QVERIFY(BranchSchema::addBranch(first, oldName, login, kPassword, &e));
        QVERIFY(BranchSchema::addOwner(first, u"owner"_s, kPassword, &e));
        BranchJournal j(m_tmp.filePath(login));
        workDay(j.journal(), QDate(2025, 12, 1), 30);
        workDay(j.journal(), QDate(2025, 12, 2), 20, false);
        // As the first version sent: rows keyed by the name, sent again
        // under the new name after a rename.
        PgServer asBranch = where;
        asBranch.user = login;
        // Writes rows straight into the table in the order of the array. The conflict rule looks
        // at branch and number together, so sending again under the same name adds nothing, while
        // sending under a new name stores a second copy of everything. That is how the doubled
        // history the migration must clear comes about.
        const auto sendAsFirstVersion = [&](const QString& name) {
            PqSession s;
            QVERIFY2(s.open(asBranch, kPassword, &e), qPrintable(e.message));
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            for (const JournalEntry& en : j.journal().entriesAfter(0, 100000))
                rows.push_back(BranchRows::row(en));
            QVERIFY2(s.exec(u"INSERT INTO veltra.entries (branch, number, time, type, kind,"
                            u" takings, categories, expected, counted, entry, day)"
                            u" SELECT $1, (r->>'number')::bigint, (r->>'time')::timestamp,"
                            u" r->>'type', r->>'kind', (r->>'takings')::numeric, r->'categories',"
                            u" (r->>'expected')::numeric, (r->>'counted')::numeric, r->'entry',"
                            u" (r->>'time')::date FROM jsonb_array_elements($2::jsonb)"
                            u" WITH ORDINALITY AS t(r, i) ORDER BY i"
                            u" ON CONFLICT (branch, number) DO NOTHING"_s,
                            {name, QString::fromStdString(rows.dump())}, &e),
                     qPrintable(e.message));
        };
        sendAsFirstVersion(oldName);
        QVERIFY(BranchSchema::addBranch(first, newName, login, kPassword, &e));
        sendAsFirstVersion(newName);
        const qint64 n = j.journal().lastNumber();
        QCOMPARE(count(first, u"SELECT count(*) FROM veltra.entries"_s), 2 * n);

        QVERIFY2(BranchSchema::migrate(first, &e), qPrintable(e.message));
        QCOMPARE(BranchSchema::version(first, &e), BranchSchema::kVersion);
        // Half of the 2n rows must be gone, and the daily sums must be built from the rows that
        // stay. If the sums were kept as they were, the count would still show the doubled
        // entries.
        QCOMPARE(count(first, u"SELECT count(*) FROM veltra.entries"_s), n);
        QCOMPARE(dailyCount(first, login), n);

        HeadOfficeSettings s = settingsFor(newName, login);
        s.server.database = where.database;
        auto sender = senderFor(j, s);
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        // Rows written the old way have no hash. The sender has to fill it in on the rows already
        // there; inserting them anew would raise the daily count checked further down.
        QCOMPARE(count(first, u"SELECT count(*) FROM veltra.entries WHERE hash IS NULL"_s), 0);
        QCOMPARE(serverChain(first, login), localChain(j.journal()));
        workDay(j.journal(), QDate(2025, 12, 3), 10);
        sender->notifyAppended();
        QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 30000);
        QCOMPARE(serverChain(first, login), localChain(j.journal()));
        QCOMPARE(dailyCount(first, login), j.journal().lastNumber());
        PgServer asOwner = where;
        asOwner.user = u"owner"_s;
        const auto f = ownerSees(asOwner);
        QVERIFY(f);
        QCOMPARE(f->branches.size(), 1);
        QCOMPARE(f->takingsOf(newName), takingsOf(j.journal()));
        QVERIFY(f->chainBreaks.isEmpty());
        // PostgreSQL refuses to drop a database while someone is connected to it, so the sender
        // goes and the session is closed first. The owner's session ended when ownerSees returned.
        sender.reset();
        first.close();
        QVERIFY(admin->exec(u"DROP DATABASE veltra_first"_s, {}, &e));
    }
};

VELTRA_PG_TEST_MAIN(TestBranchSender, QCoreApplication)
#include "tst_branch_sender.moc"
