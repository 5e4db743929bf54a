#include "core/preferences/preference_keys.h"
#include "core/state/billing_step.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/control_tab.h"
#include "ui/settings/prices_settings_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

// The owner sets the billing step and the minimum on the prices screen; the
// device screen's price and the bill follow at once, and the bill says how.
class TestBillingStepScreens final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownerSetsStepAndMinimum() {
        testsupport::UiFixture f;
        PageStack stack;
        auto* prices = new PricesSettingsScreen(f.ctx());
        stack.push(prices);
        stack.resize(1280, 800);
        stack.show();
        auto* step = prices->findChild<QComboBox*>(u"billingStep"_s);
        auto* minimum = prices->findChild<QLineEdit*>(u"billingMinimum"_s);
        QVERIFY(step && minimum);
        QCOMPARE(step->currentText(), u"بالثانية"_s);
        step->setCurrentIndex(step->findData(15));
        QTest::mouseClick(minimum, Qt::LeftButton);
        testsupport::typeKeys(minimum, u"١٠٠٠"_s);
        QTest::keyClick(minimum, Qt::Key_Return);
        QCOMPARE(f.state->billingStep(), (BillingStep{15, 1000}));
        QCOMPARE(BillingStep::from(Preferences::instance()), (BillingStep{15, 1000}));

        AppState& s = *f.state;
        auto* details = new DeviceDetails(f.ctx(), u"Pc 1"_s);
        stack.push(details);
        s.startTimer(u"Pc 1"_s);
        for (int i = 0; i < 61; ++i)
            s.tickSession(u"Pc 1"_s);
        // A quarter hour begun is 375; the minimum is 1000.
        QCOMPARE(details->findChild<QLabel*>(u"priceLabel"_s)->text(), u"1000 دينار"_s);
        const QList<OrderItem> bill =
            ControlTab::billItems(s, u"Pc 1"_s, LocalDateTime(2026, 12, 15, 20, 0));
        QCOMPARE(bill.first().price, 1000.0);
        QCOMPARE(bill.first().notes.value_or(QString()),
                 u"عدد الأشخاص: 1 | الوقت: 01:01 | يُحسب كل 15 دقيقة، الحد الأدنى 1000 د.ع"_s);
        for (int i = 0; i < 3600; ++i)
            s.tickSession(u"Pc 1"_s);
        // 61:01 begins a fifth quarter: 75 minutes at 1500 an hour.
        QCOMPARE(details->findChild<QLabel*>(u"priceLabel"_s)->text(), u"1875 دينار"_s);
    }
};

QTEST_MAIN(TestBillingStepScreens)
#include "tst_billing_step_screens.moc"
