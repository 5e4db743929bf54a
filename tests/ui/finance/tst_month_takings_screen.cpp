#include "core/journal/journal.h"
#include "support/modal_answer.h"
#include "ui/common/page_stack.h"
#include "ui/finance/financial_reports_screen.h"
#include "ui/journal/journal_fixture.h"

#include "ui/finance/finance_fixture.h"

#include <QDir>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testsupport;

// The monthly report's line of the month's takings from the sales journal,
// read as the owner reads it: beside the ledgers' figures, following what
// the counter records while the screen is open, and kept with a closed month.
class TestMonthTakingsScreen final : public QObject {
    Q_OBJECT

    LocalDateTime m_now;

    struct Reports {
        JournalFixture f;
        PageStack stack;
        QWidget* below = new QWidget;
        FinancialReportsScreen* screen = nullptr;

        Reports() {
            stack.setLayoutDirection(Qt::RightToLeft);
            stack.push(below);
            stack.resize(1280, 800);
            stack.show();
        }
        void open() {
            screen = new FinancialReportsScreen(f.ctx());
            stack.push(screen);
        }
    };

    OrderItem line(const QString& name, double price, qint64 quantity) {
        return OrderItem{name, price, quantity, m_now, m_now, std::nullopt};
    }

    // February: one table. March: a discounted, rounded PC bill, walk-in
    // sales with a deleted line, and a table.
    void seed(AppState& s) {
        m_now = LocalDateTime(2025, 2, 27, 22, 0);
        s.getDeviceData(u"Table 1"_s).elapsedTime = 3600s;
        QVERIFY(s.resetDevice(u"Table 1"_s));

        m_now = LocalDateTime(2025, 3, 3, 18, 0);
        s.updatePcDevicePrice(u"Pc 2"_s, 3000);
        s.getDeviceData(u"Pc 2"_s).elapsedTime = 3600s;
        QVERIFY(s.addOrders(u"Pc 2"_s, {line(u"شاي بالحليب"_s, 2000, 2)}));
        s.setNote(u"Pc 2"_s, u"2*1000 بيبسي"_s);
        BillTerms terms;
        terms.discount = BillDiscount{BillDiscount::Kind::Percent, 10.0, u"زبون دائم"_s};
        terms.rounding = BillRounding{500, BillRounding::Direction::Up};
        QVERIFY(s.resetDevice(u"Pc 2"_s, terms)); // 9000 - 900 -> 8500
        QVERIFY(s.addOrders(AppState::directSaleName(),
                            {line(u"شاي"_s, 750, 3), line(u"كيك، شوكولا"_s, 1250, 2)}));
        QVERIFY(s.removeOrder(s.getOrders(AppState::directSaleName()).at(1)));
        m_now = LocalDateTime(2025, 3, 14, 23, 30);
        s.getDeviceData(u"Table 1"_s).elapsedTime = 1800s;
        QVERIFY(s.resetDevice(u"Table 1"_s));
        m_now = financeNow(); // 15 March
    }

private Q_SLOTS:
    void init() {
        m_now = financeNow();
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
    }
    void cleanup() { LocalDateTime::setNowSourceForTesting({}); }

    void monthTakingsBesideTheLedgers() {
        Reports r;
        seed(r.f.state());
        QVERIFY(r.f.state().addRevenue(LedgerEntry::revenue(300.0, u"إيراد يوم الخميس"_s, m_now)));
        r.open();

        // March only: play 3000 + 750, orders and note 6000, walk-in 2250,
        // discount and rounding -500.
        QCOMPARE(textOf(r.screen, u"monthTakingsValue"_s), u"11500 د.ع"_s);
        QCOMPARE(textOf(r.screen, u"monthTakingsDetail"_s),
                 u"اللعب: 3750 د.ع | الطلبات: 6000 د.ع | البيع المباشر: 2250 د.ع | "
                 u"الخصومات والتقريب: -500 د.ع"_s);
        // Kept for a person to look at.
        QDir().mkpath(QStringLiteral(VELTRA_ARTIFACTS_DIR "/finance"));
        r.stack.grab().save(QStringLiteral(VELTRA_ARTIFACTS_DIR "/finance/month-takings.png"));
        // The ledgers' figures are as they were: the takings line is its own.
        QCOMPARE(textOf(r.screen, u"monthlyRevenueValue"_s), u"300.0 د.ع"_s);

        // A walk-in sale while the screen is open shows at once.
        QVERIFY(r.f.state().addOrders(AppState::directSaleName(), {line(u"ماء"_s, 500, 2)}));
        QTRY_COMPARE(textOf(r.screen, u"monthTakingsValue"_s), u"12500 د.ع"_s);

        // Closing the month through its button keeps the month's takings
        // with its totals; the new report month starts from the journal.
        m_now = LocalDateTime(2025, 4, 1, 9, 0);
        onNextModal(u"confirmDialog"_s, [](QWidget* d) {
            if (auto* b = d->findChild<QPushButton*>(u"confirmAccept"_s))
                QTest::mouseClick(b, Qt::LeftButton);
        });
        press(r.screen, u"addMonthButton"_s);
        QTRY_COMPARE(textOf(r.screen, u"monthTakingsValue"_s), u"0 د.ع"_s);
        const QList<JournalEntry> closes = r.f.journal->monthCloses();
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().month, u"2025-03"_s);
        QCOMPARE(closes.first().monthTakings, std::optional<double>(12500.0));
        tap(r.screen, u"completedMonthsButton"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(r.screen, u"completedMonthsDialog"_s)));
        QWidget* card = d->findChild<QWidget*>(u"monthCard_0"_s);
        QVERIFY(card);
        QVERIFY2(
            textOf(card, u"monthTotals"_s).endsWith(u"\nمبيعات الشهر من سجل المبيعات: 12500 د.ع"_s),
            qPrintable(textOf(card, u"monthTotals"_s)));
    }

    // Without a journal the screen is as it was: no takings line.
    void noJournalNoLine() {
        PageStack stack;
        UiFixture f;
        auto* screen = new FinancialReportsScreen(f.ctx());
        stack.push(screen);
        stack.resize(1280, 800);
        stack.show();
        QVERIFY(!screen->findChild<QWidget*>(u"monthTakingsCard"_s));
    }
};

QTEST_MAIN(TestMonthTakingsScreen)
#include "tst_month_takings_screen.moc"
