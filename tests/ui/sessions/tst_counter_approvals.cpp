// A cashier's exceptions at the counter wait for the owner: the approval
// dialog comes up, a wrong password is refused there, the owner's password
// lets the action through, and the journal names the cashier and the owner.
#include "core/auth/auth_service.h"
#include "core/auth/staff_guard.h"
#include "support/modal_answer.h"
#include "ui/common/confirm_dialog.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/sessions/orders_tab.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::clickIn;

namespace {

// The journal fixture as the program wires it: authors in every entry, the
// guard before the journal's recorder.
struct StaffFixture : testsupport::JournalFixture {
    StaffFixture() {
        journal->setAuthorSource([this] {
            return JournalAuthor{auth().currentUser(), auth().approver()};
        });
    }
    AuthService& auth() const { return *session.ui.auth; }
    StaffGuard guard{state(), *session.ui.auth};
};

OrderItem line(const QString& name, double price, qint64 quantity) {
    return {name, price, quantity, LocalDateTime::now(), LocalDateTime::now(), std::nullopt};
}

} // namespace

class TestCounterApprovals final : public QObject {
    Q_OBJECT

    // What the owner does at the dialog: "" cancels with Escape; otherwise a
    // wrong password first (the dialog stays, says so), then the one given.
    static void answerApproval(const QString& password, bool* sawError) {
        testsupport::onNextModal(u"ownerApprovalDialog"_s, [password, sawError](QWidget* dialog) {
            auto* secret = dialog->findChild<QLineEdit*>(u"approvalSecret"_s);
            if (password.isEmpty()) {
                QTest::keyClick(secret, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(secret, u"pass"_s);
            QTest::keyClick(secret, Qt::Key_Return);
            auto* error = dialog->findChild<QLabel*>(u"approvalError"_s);
            *sawError = dialog->isVisible() && error->isVisible() &&
                        error->text() == u"كلمة مرور المالك أو رمزه غير صحيح"_s &&
                        secret->text().isEmpty();
            QTest::keyClicks(secret, password);
            QTest::keyClick(secret, Qt::Key_Return);
        });
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // Where: "orders" (a device's saved line), "walkIn" (a walk-in line).
    void voidWithApproval_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("password"); // the owner's answer; "" cancels
        QTest::addColumn<bool>("removed");
        QTest::newRow("cashier, owner approves")
            << u"orders"_s << u"نور"_s << u"pass word"_s << true;
        QTest::newRow("cashier, cancelled") << u"orders"_s << u"نور"_s << QString() << false;
        QTest::newRow("owner, no dialog") << u"orders"_s << u"ali"_s << QString() << true;
        QTest::newRow("walk-in, owner approves")
            << u"walkIn"_s << u"نور"_s << u"pass word"_s << true;
        QTest::newRow("walk-in, cancelled") << u"walkIn"_s << u"نور"_s << QString() << false;
    }
    void voidWithApproval() {
        QFETCH(QString, where);
        QFETCH(QString, who);
        QFETCH(QString, password);
        QFETCH(bool, removed);
        StaffFixture f;
        f.auth().login(who);
        const QString device = where == u"orders" ? u"Pc 1"_s : AppState::directSaleName();
        QVERIFY(f.state().addOrders(device, {line(u"شاي"_s, 1500, 2), line(u"برغر"_s, 5000, 1)}));
        const qint64 before = f.journal->count();

        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        QWidget* tab = where == u"orders" ? static_cast<QWidget*>(new OrdersTab(f.ctx(), device))
                                          : new DirectSaleTab(f.ctx());
        layout->addWidget(tab);
        window.resize(1100, 760);
        window.show();

        bool sawError = false;
        if (who != u"ali")
            answerApproval(password, &sawError);
        ConfirmDialog::setNextAnswer(true);
        clickIn(tab, where == u"orders" ? u"orderDelete_1"_s : u"saleDelete_1"_s);
        QTRY_VERIFY(!QApplication::activeModalWidget());

        QCOMPARE(f.state().getOrders(device).size(), removed ? 1 : 2);
        QCOMPARE(f.journal->count(), before + (removed ? 1 : 0));
        if (who != u"ali" && !password.isEmpty())
            QVERIFY(sawError);
        if (!removed)
            return;
        const JournalEntry voided = f.journal->entriesAfter(before, 1).first();
        QCOMPARE(voided.type, JournalEntry::Type::Void);
        QCOMPARE(voided.lines.first().name, u"برغر"_s);
        QCOMPARE(voided.by, who);
        QCOMPARE(voided.approvedBy, who == u"ali" ? QString() : u"ali"_s);
        QVERIFY(f.auth().approver().isEmpty());
    }

    // A final stop that drops an hour of play: the cashier needs the owner;
    // with the approval the wipe is recorded with both names.
    void finalStopWithApproval() {
        testsupport::DeviceScreen<StaffFixture> sc(u"Pc 2"_s);
        sc.f.auth().login(u"نور"_s);
        sc.f.state().getDeviceData(u"Pc 2"_s).elapsedTime = 3600s;
        const qint64 before = sc.f.journal->count();

        bool sawError = false;
        answerApproval(QString(), &sawError);
        ConfirmDialog::setNextAnswer(true);
        clickIn(sc.details, u"finalStopButton"_s);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(sc.f.state().getElapsedTime(u"Pc 2"_s).count(),
                 std::chrono::microseconds(3600s).count());
        QCOMPARE(sc.f.journal->count(), before);

        answerApproval(u"pass word"_s, &sawError);
        ConfirmDialog::setNextAnswer(true);
        clickIn(sc.details, u"finalStopButton"_s);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(sawError);
        QCOMPARE(sc.f.state().getElapsedTime(u"Pc 2"_s).count(), 0);
        const JournalEntry wipe = sc.f.journal->entriesAfter(before, 1).first();
        QCOMPARE(wipe.type, JournalEntry::Type::Wipe);
        QCOMPARE(wipe.reason, u"finalStop"_s);
        QCOMPARE(wipe.by, u"نور"_s);
        QCOMPARE(wipe.approvedBy, u"ali"_s);
    }
};

QTEST_MAIN(TestCounterApprovals)
#include "tst_counter_approvals.moc"
