#include "core/journal/journal_recorder.h"
#include "core/state/amount_due.h"
#include "state_test_helpers.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<OrderItem>)

// What a session would be charged, added up as its bill adds it.
class TestAmountDue final : public QObject {
    Q_OBJECT

    static OrderItem line(const QString& name, double price, qint64 quantity) {
        const LocalDateTime now = LocalDateTime::now();
        return OrderItem{name, price, quantity, now, now, QString()};
    }

private Q_SLOTS:
    void figures_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<OrderItem>>("orders");
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("play");
        QTest::addColumn<double>("ordersTotal");
        QTest::addColumn<double>("noteTotal");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("anything");

        QTest::newRow("untouched")
            << 0 << QList<OrderItem>{} << QString() << 0.0 << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("an hour of play")
            << 3600 << QList<OrderItem>{} << QString() << 1500.0 << 0.0 << 0.0 << 1500.0 << true;
        // Play is charged in whole dinars: a second is worth none, yet it is play.
        QTest::newRow("one second still counts")
            << 1 << QList<OrderItem>{} << QString() << 0.0 << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("play cut to whole dinars")
            << 59 << QList<OrderItem>{} << QString() << 24.0 << 0.0 << 0.0 << 24.0 << true;
        QTest::newRow("orders by quantity")
            << 0
            << QList<OrderItem>{line(u"شاي بالحليب"_s, 2000, 3),
                                line(u"نرگيلة (تفاحتين)"_s, 8000, 1)}
            << QString() << 0.0 << 14000.0 << 0.0 << 14000.0 << true;
        QTest::newRow("a free order is still an order")
            << 0 << QList<OrderItem>{line(u"ماء"_s, 0, 2)} << QString() << 0.0 << 0.0 << 0.0 << 0.0
            << true;
        QTest::newRow("priced note") << 0 << QList<OrderItem>{} << u"2 * 1000 بيبسي"_s << 0.0 << 0.0
                                     << 2000.0 << 2000.0 << true;
        QTest::newRow("note of words charges nothing")
            << 0 << QList<OrderItem>{} << u"زبون دائم (نرگيلة)"_s << 0.0 << 0.0 << 0.0 << 0.0
            << false;
        QTest::newRow("note priced at zero")
            << 0 << QList<OrderItem>{} << u"0*5000"_s << 0.0 << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("everything")
            << 5400 << QList<OrderItem>{line(u"قهوة"_s, 2500, 2), line(u"برغر"_s, 5000, 1)}
            << u"1*750 كيك"_s << 2250.0 << 10000.0 << 750.0 << 13000.0 << true;
        // Two lines of 0.6: the bill prints 0 and 0 and a grand total of 1,
        // which is what is paid and recorded.
        QTest::newRow("fractions add before truncating")
            << 0 << QList<OrderItem>{line(u"أ"_s, 0.6, 1), line(u"ب"_s, 0.6, 1)} << QString() << 0.0
            << 1.2 << 0.0 << 1.2 << true;
    }
    void figures() {
        QFETCH(int, seconds);
        QFETCH(QList<OrderItem>, orders);
        QFETCH(QString, note);
        StateFixture f;
        const QString device = u"Pc 3"_s;
        if (seconds > 0) {
            f->startTimer(device);
            for (int i = 0; i < seconds; ++i)
                f->tickSession(device);
            f->stopTimer(device);
        }
        if (!orders.isEmpty())
            f->addOrders(device, orders);
        f->setNote(device, note);

        const AmountDue due = AmountDue::of(*f, device);
        QTEST(due.play, "play");
        QTEST(due.orders, "ordersTotal");
        QTEST(due.note, "noteTotal");
        QTEST(due.total, "total");
        QTEST(due.anything(), "anything");
        QCOMPARE(due.hasPlayTime, seconds > 0);
        QCOMPARE(due.hasOrders, !orders.isEmpty());

        // What the question shows is what the journal records on emptying.
        const std::optional<JournalEntry> entry = JournalRecorder::sessionEntry(*f, device);
        QCOMPARE(entry.has_value(), due.anything());
        if (entry) {
            QCOMPARE(entry->total, std::trunc(due.total));
            QCOMPARE(entry->total, f->billTotals(device, {}).total);
            QCOMPARE(entry->playPrice + entry->linesAmount() + entry->notePrice + entry->rounding,
                     entry->total);
        }
    }

    // A console bills by its mode; the figure follows the mode switch.
    void consoleFollowsMode() {
        StateFixture f;
        const QString device = u"Arabia 2"_s;
        f->updatePs4Prices(device, 2000, 3000);
        f->startTimer(device);
        for (int i = 0; i < 1800; ++i)
            f->tickSession(device);
        QCOMPARE(AmountDue::of(*f, device).play, 1000.0);
        f->setMode(device, u"multi"_s);
        QCOMPARE(AmountDue::of(*f, device).total, 1500.0);
    }

    // Huge and non-finite prices stay what they are; the screen decides
    // how to write them.
    void hugeAndNonFinite() {
        StateFixture f;
        const QString device = u"Table 1"_s;
        f->addOrders(device, {line(u"ذهب"_s, 1e308, 10)});
        QVERIFY(std::isinf(AmountDue::of(*f, device).total));
        QVERIFY(AmountDue::of(*f, device).anything());
    }
};

QTEST_MAIN(TestAmountDue)
#include "tst_amount_due.moc"
