// The owner's approval at the counter, and the guard that refuses a cashier's
// exceptions without one, against a real state and a real journal.
#include "core/auth/auth_service.h"
#include "core/auth/staff_guard.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/preferences/preference_keys.h"
#include "core/state/state_test_helpers.h"
#include "core/storage/preferences.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using passwordhasher::Strength;

namespace {

OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

// An owner "ali" ("pass word"), a second owner "سلمى", a cashier "نور"
// ("cash1"), in-memory preferences and a hand-moved clock.
struct Counter {
    std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
    qint64 now = 1'800'000'000'000;
    AuthService auth{accounts(), *prefs};

    static QList<AccountsFile::Account> accounts() {
        return {{u"ali"_s, passwordhasher::makeVerifier("pass word", Strength::Minimal)},
                {u"سلمى"_s, passwordhasher::makeVerifier("سر", Strength::Minimal)},
                {u"نور"_s, passwordhasher::makeVerifier("cash1", Strength::Minimal),
                 StaffRole::Cashier}};
    }
    Counter() {
        auth.setClock([this] { return now; });
        auth.setPinStrength(Strength::Minimal);
    }
};

using Operation = std::function<Recorded(AppState&)>;

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestOwnerApproval final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;

private Q_SLOTS:
    void secrets_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("owner"); // empty: refused
        QTest::newRow("owner's password") << u"pass word"_s << u"ali"_s;
        QTest::newRow("the other owner's") << u"سر"_s << u"سلمى"_s;
        QTest::newRow("around blanks") << u"  pass word "_s << u"ali"_s;
        QTest::newRow("the cashier's own password") << u"cash1"_s << QString();
        QTest::newRow("the PIN") << u"4821"_s << u"ali"_s;
        QTest::newRow("the PIN in Arabic-Indic digits") << u"٤٨٢١"_s << u"ali"_s;
        QTest::newRow("a wrong PIN") << u"4822"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void secrets() {
        QFETCH(QString, typed);
        QFETCH(QString, owner);
        Counter c;
        c.auth.login(u"ali"_s);
        QVERIFY(c.auth.setApprovalPin(u"4821"_s));
        c.auth.login(u"نور"_s);
        const Result<QString> r = c.auth.approve(StaffAction::VoidLine, typed);
        QCOMPARE(r.ok(), !owner.isEmpty());
        if (r)
            QCOMPARE(r.value(), owner);
        else
            QCOMPARE(r.error(), u"كلمة مرور المالك أو رمزه غير صحيح"_s);
    }

    // The PIN is kept as its verifier only, and only an owner sets it.
    void pinIsStoredHashedAndSetByTheOwner() {
        Counter c;
        c.auth.login(u"نور"_s);
        QVERIFY(!c.auth.setApprovalPin(u"4821"_s));
        QVERIFY(!c.auth.hasApprovalPin());
        c.auth.login(u"ali"_s);
        QCOMPARE(c.auth.setApprovalPin(u"48"_s).error(), u"الرمز من 4 إلى 12 رقماً"_s);
        QCOMPARE(c.auth.setApprovalPin(u"48a1"_s).error(), u"الرمز من 4 إلى 12 رقماً"_s);
        QVERIFY(c.auth.setApprovalPin(u"٤٨٢١"_s));
        const QString stored = prefkeys::approvalPinVerifier.read(*c.prefs);
        QVERIFY(stored.startsWith(u"$argon2id$"_s));
        QVERIFY(!stored.contains(u"4821"_s));
        QCOMPARE(prefkeys::approvalPinOwner.read(*c.prefs), u"ali"_s);
        QVERIFY(c.auth.setApprovalPin(QString()));
        QVERIFY(!c.auth.hasApprovalPin());
        QVERIFY(!c.auth.approve(StaffAction::VoidLine, u"4821"_s));
    }

    // Five wrong tries lock approvals for five minutes, even for the right
    // password and across a restart; then they open again.
    void lockedAfterWrongTries() {
        Counter c;
        c.auth.login(u"نور"_s);
        for (int i = 1; i < AuthService::approvalTries; ++i)
            QVERIFY(!c.auth.approve(StaffAction::WipeTime, u"guess %1"_s.arg(i)));
        QCOMPARE(c.auth.approvalLockedFor(), 0);
        const Result<QString> fifth = c.auth.approve(StaffAction::WipeTime, u"guess"_s);
        QVERIFY(fifth.error().startsWith(u"محاولات خاطئة كثيرة"_s));
        QCOMPARE(c.auth.approvalLockedFor(), AuthService::approvalLockMs);
        c.now += 60'000;
        QVERIFY(!c.auth.approve(StaffAction::WipeTime, u"pass word"_s));
        {
            AuthService restarted(Counter::accounts(), *c.prefs);
            restarted.setClock([&c] { return c.now; });
            QCOMPARE(restarted.approvalLockedFor(), AuthService::approvalLockMs - 60'000);
            QVERIFY(!restarted.approve(StaffAction::WipeTime, u"pass word"_s));
        }
        // A clock set far back does not stretch the lock.
        c.now -= 24LL * 3600'000;
        QVERIFY(c.auth.approvalLockedFor() <= AuthService::approvalLockMs);
        c.now += 24LL * 3600'000 + AuthService::approvalLockMs;
        QCOMPARE(c.auth.approvalLockedFor(), 0);
        QCOMPARE(c.auth.approve(StaffAction::WipeTime, u"pass word"_s).value(), u"ali"_s);
        // A right answer starts the count again.
        for (int i = 1; i < AuthService::approvalTries; ++i)
            QVERIFY(!c.auth.approve(StaffAction::WipeTime, u"x"_s));
        QCOMPARE(c.auth.approvalLockedFor(), 0);
    }

    // What a cashier may not do alone is refused by the state whichever
    // screen asks; with an owner's approval it goes through, and the journal
    // names both the cashier and the owner.
    void guardedAtTheState_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("type");
        QTest::newRow("void of a device's line")
            << Operation([](AppState& s) { return s.removeOrderByIndex(u"Pc 1"_s, 0); })
            << int(StaffAction::VoidLine) << int(JournalEntry::Type::Void);
        QTest::newRow("void of a walk-in line") << Operation([](AppState& s) {
            return s.removeOrder(s.getOrders(AppState::directSaleName()).first());
        }) << int(StaffAction::VoidLine) << int(JournalEntry::Type::Void);
        QTest::newRow("final stop that drops time")
            << Operation([](AppState& s) { return s.resetTimerOnly(u"Pc 1"_s); })
            << int(StaffAction::WipeTime) << int(JournalEntry::Type::Wipe);
        QTest::newRow("discount above the limit") << Operation([](AppState& s) {
            BillTerms terms;
            terms.discount = BillDiscount{BillDiscount::Kind::Amount, 3000, u"زبون دائم"_s};
            return s.resetDevice(u"Pc 1"_s, terms);
        }) << int(StaffAction::DiscountAboveLimit) << int(JournalEntry::Type::Session);
    }
    void guardedAtTheState() {
        QFETCH(Operation, operation);
        QFETCH(int, action);
        QFETCH(int, type);
        Counter c;
        c.auth.login(u"ali"_s);
        QVERIFY(c.auth.setCashierDiscountLimit(1000));
        StateFixture state;
        AppState& s = *state;
        Journal journal(m_tmp.filePath(QString::number(++m_case)));
        QVERIFY(journal.load());
        journal.setAuthorSource([&c] {
            return JournalAuthor{c.auth.currentUser(), c.auth.approver()};
        });
        JournalRecorder recorder(s, journal);
        StaffGuard guard(s, c.auth);
        s.getDeviceData(u"Pc 1"_s).elapsedTime = 3600s;
        QVERIFY(s.addOrders(u"Pc 1"_s, {line(u"شاي بالحليب"_s, 2000, 2)}));
        QVERIFY(s.addOrders(AppState::directSaleName(), {line(u"كيك"_s, 1250, 1)}));

        c.auth.login(u"نور"_s);
        const qint64 before = journal.count();
        const Recorded refused = operation(s);
        QVERIFY(!refused);
        QVERIFY2(refused.failure.startsWith(u"يحتاج موافقة المالك"_s), qPrintable(refused.failure));
        QCOMPARE(journal.count(), before);

        const Result<QString> owner =
            c.auth.approve(static_cast<StaffAction>(action), u"pass word"_s);
        QVERIFY(owner);
        {
            ApprovalScope approved(c.auth, owner.value());
            QVERIFY(operation(s));
        }
        QCOMPARE(journal.count(), before + 1);
        const JournalEntry done = journal.entriesAfter(before, 1).first();
        QCOMPARE(int(done.type), type);
        QCOMPARE(done.by, u"نور"_s);
        QCOMPARE(done.approvedBy, u"ali"_s);
        // Read back from its stored text, which the chain's hash covers.
        QVERIFY(done.toText().contains(u"\"by\":\"نور\",\"approvedBy\":\"ali\""_s));
        // The approval ends with its scope; the sale before it is the
        // cashier's alone.
        QVERIFY(c.auth.approver().isEmpty());
        QCOMPARE(journal.entriesAfter(0, 1).first().by, u"ali"_s);
        QVERIFY(journal.entriesAfter(0, 1).first().approvedBy.isEmpty());
    }

    // The owner does it all unaided; deleting an expense or closing a month
    // is refused for a cashier even with an owner's approval in force.
    void ownerOnlyBooksAtTheState() {
        Counter c;
        StateFixture state;
        AppState& s = *state;
        StaffGuard guard(s, c.auth);
        c.auth.login(u"ali"_s);
        const LedgerEntry bill = LedgerEntry::expense(u"كهرباء"_s, 25000, {}, LocalDateTime::now());
        QVERIFY(s.addExpense(bill));
        c.auth.login(u"نور"_s);
        {
            ApprovalScope approved(c.auth, u"ali"_s);
            QCOMPARE(s.removeExpense(bill).failure, staffrole::ownerOnlyReason());
            QVERIFY(!s.recordMonthClosing(u"2027-01"_s));
        }
        QCOMPARE(s.todayExpenses().size(), 1);
        // Adding and editing is the counter's work.
        QVERIFY(s.addExpense(LedgerEntry::expense(u"ماء"_s, 3000, {}, LocalDateTime::now())));
        c.auth.login(u"ali"_s);
        QVERIFY(s.removeExpense(bill));
        QVERIFY(s.recordMonthClosing(u"2027-01"_s));
    }
};

QTEST_GUILESS_MAIN(TestOwnerApproval)
#include "tst_owner_approval.moc"
