// Branches sending their journals to a private PostgreSQL server, and the
// owner's figures read back from it.
#include "core/branches/branch_rows.h"
#include "core/branches/branch_schema.h"
#include "core/branches/branch_sender.h"
#include "core/branches/owner_figures.h"
#include "core/branches/pq_session.h"
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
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

const QString kPassword = u"كلمة سر: 'x\"; DROP"_s;

JournalLine line(const QString& name, const QString& category, double price, qint64 quantity) {
    return JournalLine{name, category, price, quantity, std::nullopt};
}

// What a branch's own closes say, summed: the figures the owner must see.
struct BranchExpect {
    double takings = 0.0;
    std::map<QString, double> byKind;
    std::map<QString, double> byCategory;
    std::map<QDate, double> perDay;
    QList<JournalEntry> closes;
};

BranchExpect expectOf(const Journal& journal) {
    BranchExpect x;
    const QList<JournalEntry> closes = journal.closes();
    for (const JournalEntry& close : closes) {
        const DayCloseFigures figures = DayClose::closedDay(journal, close);
        const DayTotals& t = figures.totals;
        x.takings += t.takings();
        for (const auto& [kind, s] : t.sessionsByKind)
            if (s.count)
                x.byKind[kind] += s.income;
        if (t.walkInCount || t.walkInVoidAmount != 0.0)
            x.byKind[DeviceRegistry::directSaleName] += t.walkInAmount - t.walkInVoidAmount;
        for (const CategoryTotals& c : t.ordersByCategory)
            x.byCategory[c.category] += c.amount;
        // A business day is dated by its first entry.
        const QDate day =
            figures.entries.isEmpty() ? close.time.date() : figures.entries.first().time.date();
        x.perDay[day] += t.takings();
        x.closes.append(close);
    }
    return x;
}

} // namespace

class TestBranchSender final : public QObject {
    Q_OBJECT

    PrivatePostgres m_pg;
    QTemporaryDir m_tmp;
    LocalDateTime m_now;
    QRandomGenerator m_rng;

    // A branch login made on the server for this test only.
    QString addBranch(const QString& branch, const QString& login) {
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

    std::unique_ptr<BranchSender> senderFor(const BranchJournal& j, const HeadOfficeSettings& s) {
        auto sender = std::make_unique<BranchSender>(j.source());
        sender->setRetryInterval(50);
        sender->setBatchSize(37);
        sender->configure(s, kPassword);
        return sender;
    }

    static bool caughtUp(const BranchSender& sender, const BranchJournal& j) {
        return sender.isIdle() && sender.confirmedNumber() == j.journal().lastNumber();
    }

    void advance(int minutes) { m_now = m_now + std::chrono::minutes(minutes); }

    // One business day of random work from 10:00, closed at 02:00 of the next date.
    void workDay(Journal& journal, const QDate& date, int events, bool close = true) {
        m_now = LocalDateTime(date.year(), date.month(), date.day(), 10, 0);
        const QStringList devices{u"Pc 1"_s, u"Pc 2"_s, u"Arabia 1"_s, u"Table 2"_s,
                                  u"جهاز الزاوية"_s};
        const QStringList kinds{u"Pc"_s, u"Pc"_s, u"Arabia"_s, u"Table"_s, QString()};
        const QList<JournalLine> menu{line(u"شاي"_s, u"مشروبات ساخنة"_s, 750.0, 1),
                                      line(u"كيك، شوكولاتة"_s, u"حلويات"_s, 1250.0, 1),
                                      line(u"ماء"_s, QString(), 250.0, 1),
                                      line(u"أرگيلة تفاحتين"_s, u"أراكيل"_s, 5000.0, 1)};
        for (int i = 0; i < events; ++i) {
            advance(int(m_rng.bounded(1, 14 * 60 / events)));
            JournalEntry e;
            const int pick = int(m_rng.bounded(10));
            QList<JournalLine> lines;
            for (int n = int(m_rng.bounded(4)); n > 0; --n) {
                JournalLine l = menu.at(int(m_rng.bounded(menu.size())));
                l.quantity = m_rng.bounded(1, 4);
                lines.append(l);
            }
            if (pick < 5) {
                const int d = int(m_rng.bounded(devices.size()));
                e.type = JournalEntry::Type::Session;
                e.device = devices.at(d);
                e.kind = kinds.at(d);
                e.mode = u"single"_s;
                e.customerCount = 1;
                e.playSeconds = m_rng.bounded(60, 4 * 3600);
                e.playPrice = 250.0 * double(m_rng.bounded(0, 40));
                e.lines = lines;
                e.total = e.playPrice + e.linesAmount();
            } else if (pick < 8) {
                e.type = JournalEntry::Type::Sale;
                e.lines = lines.isEmpty() ? QList<JournalLine>{menu.first()} : lines;
                e.total = e.linesAmount();
            } else if (pick < 9) {
                e.type = JournalEntry::Type::Void;
                e.device = m_rng.bounded(2) ? DeviceRegistry::directSaleName : u"Pc 1"_s;
                e.lines = {menu.at(int(m_rng.bounded(menu.size())))};
                e.total = e.linesAmount();
            } else {
                e.type = JournalEntry::Type::Transfer;
                e.device = u"Pc 1"_s;
                e.target = u"Pc 2"_s;
            }
            QVERIFY(journal.append(e));
        }
        if (!close)
            return;
        // Closed after midnight, at 02:00 of the next date.
        m_now = LocalDateTime(date.year(), date.month(), date.day(), 26, 0);
        const double counted = 1000.0 * double(m_rng.bounded(0, 200));
        QVERIFY(DayClose::close(journal, counted));
    }

    static qint64 count(PgSession& s, const QString& sql, const QStringList& params = {}) {
        PgError e;
        const auto rows = s.exec(sql, params, &e);
        if (!rows) {
            qWarning() << e.message;
            return -1;
        }
        return rows->value(0).value(0).toLongLong();
    }

private Q_SLOTS:
    void initTestCase() {
        const quint32 seed = 20250301;
        qInfo() << "seed" << seed;
        m_rng.seed(seed);
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        QVERIFY2(m_pg.start(), qPrintable(m_pg.error()));
        auto admin = m_pg.admin();
        QVERIFY2(admin, qPrintable(m_pg.error()));
        PgError e;
        QVERIFY2(BranchSchema::migrate(*admin, &e), qPrintable(e.message));
        // Running it again finds the version and changes nothing.
        QVERIFY2(BranchSchema::migrate(*admin, &e), qPrintable(e.message));
        QCOMPARE(BranchSchema::version(*admin, &e), BranchSchema::kVersion);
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
        QTRY_VERIFY_WITH_TIMEOUT(sender->confirmedNumber() > 0, 20000);
        QVERIFY(m_pg.stop(true));
        QTRY_COMPARE_WITH_TIMEOUT(sender->status().error.kind, PgError::Kind::Unreachable, 20000);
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
            QCOMPARE(rows->at(i).at(0).toLongLong(), i + 1);
            if (i > 0) // stored in number order
                QVERIFY2(rows->at(i - 1).at(1) <= rows->at(i).at(1), qPrintable(rows->at(i).at(0)));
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
        BranchJournal j(m_tmp.filePath(
            u"refused-"_s +
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_')));
        workDay(j.journal(), QDate(2025, 6, 1), 5);
        BranchSender sender(j.source());
        sender.setRetryInterval(50);
        HeadOfficeSettings s = settingsFor(branch, u"jadriya"_s);
        s.server.tlsMode = tlsMode;
        sender.configure(s, password);
        QTRY_COMPARE_WITH_TIMEOUT(int(sender.status().error.kind), kind, 20000);
        QCOMPARE(sender.status().waiting, j.journal().lastNumber());
        QVERIFY(!pgErrorText(sender.status().error).isEmpty());
        auto admin = m_pg.admin();
        QCOMPARE(
            count(*admin, u"SELECT count(*) FROM veltra.entries WHERE branch = $1"_s, {branch}), 0);
    }

    void tlsOnlyServerRefusesPlainAndUntrustedLogins() {
        QVERIFY(m_pg.stop(false));
        QVERIFY2(m_pg.start(true), qPrintable(m_pg.error()));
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
            auto sender = senderFor(j, settingsFor(other, u"shula"_s));
            QTRY_VERIFY_WITH_TIMEOUT(caughtUp(*sender, j), 20000);
        }
        PgError e;
        auto dora = m_pg.login(u"dora"_s, kPassword, &e);
        QVERIFY2(dora, qPrintable(e.message));
        const QString row = u"[{\"number\": 900, \"time\": \"2025-07-01T12:00:00\", \"type\": "
                            u"\"sale\", \"kind\": null, \"takings\": 1000.0, \"categories\": {},"
                            u" \"expected\": null, \"counted\": null, \"entry\": {}}]"_s;
        const QString insert =
            u"INSERT INTO veltra.entries (branch, number, time, type, day, takings, entry)"
            u" SELECT $1, (r->>'number')::bigint, (r->>'time')::timestamp, r->>'type',"
            u" (r->>'time')::date, (r->>'takings')::numeric, r->'entry'"
            u" FROM jsonb_array_elements($2::jsonb) r"_s;
        QVERIFY(!dora->exec(insert, {other, row}, &e));
        QCOMPARE(e.kind, PgError::Kind::Permission);
        QVERIFY2(dora->exec(insert, {mine, row}, &e), qPrintable(e.message));
        // Its own rows only, and none changed or removed afterwards.
        QCOMPARE(count(*dora, u"SELECT count(*) FROM veltra.entries"_s), 1);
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
            link.send(
                BranchRows::batch(j.journal().entriesAfter(0, std::numeric_limits<int>::max())),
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
};

VELTRA_PG_TEST_MAIN(TestBranchSender, QCoreApplication)
#include "tst_branch_sender.moc"
