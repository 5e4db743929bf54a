#include "core/storage/json_text.h"
#include "core/storage/state_document_writer.h"
#include "support/json_to_string.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

LoungeData richState() {
    LoungeData d;
    const LocalDateTime t(2024, 3, 5, 18, 7, 9, 120, 450);
    for (int i = 1; i <= 5; ++i) {
        DeviceData dev(u"Pc "_s + QString::number(i));
        dev.elapsedTime = std::chrono::seconds(100 * i) + std::chrono::milliseconds(700);
        dev.isRunning = i == 2;
        OrderItem o;
        o.name = u"شاي \"كبير\""_s;
        o.price = 2000.0;
        o.quantity = i;
        o.firstOrderTime = t;
        o.lastOrderTime = t;
        dev.orders.append(o);
        d.devices.insert(dev.name, dev);
    }
    d.pcPrices.insert(u"Pc 1"_s, 2000.0);
    d.tablePrices.insert(u"Table 1"_s, 1250.5);
    d.orderPrices.insert(u"شاي \"كبير\""_s, 2000.0);
    d.customCategories.insert(u"مشروبات"_s, {u"شاي \"كبير\""_s});
    d.defaultCategoryNames.insert(u"drinks"_s, u"مشروبات"_s);
    for (int i = 0; i < 3; ++i) {
        d.todayExpenses.append(LedgerEntry::expense(u"كهرباء"_s, 1000.0 + i, u"فاتورة"_s, t));
        d.manualRevenues.append(LedgerEntry::revenue(500.0, u"إيراد"_s, t));
        d.debts.append(LedgerEntry::debt(u"زبون"_s, 750.0, t));
    }
    d.completedMonths.insert(u"2024-02"_s);
    d.deletedDevices.insert(u"Pc 9"_s);
    d.isDarkMode = false;
    return d;
}

QStringList keysOf(const ordered_json& j) {
    QStringList keys;
    for (const auto& [k, v] : j.items())
        keys << QString::fromStdString(k);
    return keys;
}

std::string everything(StateDocumentWriter& w, const LoungeData& d) {
    w.update(d);
    const LocalDateTime when(2024, 3, 5, 18, 7, 9, 120);
    return w.wholeStateDocument(when) + "\n" + w.emergencyDocument(when) + "\n" + w.pricesObject();
}

} // namespace

class TestStateDocumentWriter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both documents: key order, the compact form a JSON dump gives, and the
    // records' own JSON forms inside.
    void documents() {
        const LoungeData d = richState();
        StateDocumentWriter w;
        w.update(d);
        const LocalDateTime when(2024, 3, 5, 18, 7, 9, 120);
        const std::string wholeText = w.wholeStateDocument(when);
        const ordered_json whole = ordered_json::parse(wholeText);
        QCOMPARE(whole.dump(), wholeText);
        QCOMPARE(keysOf(whole),
                 (QStringList{u"devices"_s, u"pcPrice"_s, u"ps4Prices"_s, u"pcPrices"_s,
                              u"tablePrices"_s, u"orderPrices"_s, u"customCategories"_s,
                              u"defaultCategoryNames"_s, u"todayExpenses"_s, u"manualRevenues"_s,
                              u"completedMonths"_s, u"debts"_s, u"deletedDevices"_s,
                              u"isDarkMode"_s, u"lastSaveTime"_s}));
        QCOMPARE(whole.at("devices"), d.devicesJson());
        QCOMPARE(whole.at("todayExpenses").at(1), d.todayExpenses.at(1).json());
        QCOMPARE(whole.at("lastSaveTime").get<std::string>(),
                 std::string("2024-03-05T18:07:09.120"));
        QVERIFY(wholeText.find("\"pcPrice\":1500.0,") != std::string::npos);
        QVERIFY(wholeText.find("\"Arabia 1\":{\"single\":2000.0,\"multi\":3000.0}") !=
                std::string::npos);
        QVERIFY(wholeText.find("\"tablePrices\":{\"Table 1\":1250.5}") != std::string::npos);
        QVERIFY(wholeText.find("\"isDarkMode\":false,") != std::string::npos);

        const std::string emergencyText = w.emergencyDocument(when);
        const ordered_json emergency = ordered_json::parse(emergencyText);
        QCOMPARE(emergency.dump(), emergencyText);
        QCOMPARE(
            keysOf(emergency),
            (QStringList{u"devices"_s, u"deletedDevices"_s, u"pcPrice"_s, u"ps4Prices"_s,
                         u"pcPrices"_s, u"tablePrices"_s, u"orderPrices"_s, u"customCategories"_s,
                         u"defaultCategoryNames"_s, u"todayExpenses"_s, u"manualRevenues"_s,
                         u"completedMonths"_s, u"debts"_s, u"isDarkMode"_s, u"emergencySave"_s,
                         u"saveTime"_s, u"dataIntegrity"_s}));
        QCOMPARE(emergency.at("emergencySave").get<bool>(), true);
        QCOMPARE(emergency.at("dataIntegrity").get<std::string>(), std::string("complete_backup"));

        const ordered_json prices = ordered_json::parse(w.pricesObject());
        QCOMPARE(keysOf(prices),
                 (QStringList{u"pcPrice"_s, u"ps4Prices"_s, u"pcPrices"_s, u"tablePrices"_s}));
        QCOMPARE(prices.dump(), w.pricesObject());
    }

    // Numbers are written in the program's own shortest form over the whole
    // range, and read back to the very same double.
    void numberForms_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1500.0 << u"1500.0"_s;
        QTest::newRow("fraction") << 1250.5 << u"1250.5"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
        QTest::newRow("third") << 1.0 / 3.0 << u"0.3333333333333333"_s;
        QTest::newRow("1e15") << 1e15 << u"1000000000000000.0"_s;
        QTest::newRow("1e20") << 1e20 << u"100000000000000000000.0"_s;
        QTest::newRow("1e21") << 1e21 << u"1e+21"_s;
        QTest::newRow("largest") << std::numeric_limits<double>::max()
                                 << u"1.7976931348623157e+308"_s;
        QTest::newRow("1e-5") << 1e-5 << u"0.00001"_s;
        QTest::newRow("1e-6") << 1e-6 << u"0.000001"_s;
        QTest::newRow("1e-7") << 1e-7 << u"1e-7"_s;
        QTest::newRow("1.5e-7") << 1.5e-7 << u"1.5e-7"_s;
        QTest::newRow("smallest") << std::numeric_limits<double>::denorm_min() << u"5e-324"_s;
        QTest::newRow("negative") << -2500.25 << u"-2500.25"_s;
    }
    void numberForms() {
        QFETCH(double, value);
        QFETCH(QString, text);
        LoungeData d;
        d.pcPrice = value;
        d.pcPrices.insert(u"Pc 1"_s, value);
        d.debts.append(LedgerEntry::debt(u"علي"_s, value, LocalDateTime(2024, 3, 5)));
        DeviceData dev(u"Pc 1"_s);
        dev.orders.append(OrderItem{u"شاي بالحليب"_s, value, 1, LocalDateTime(2024, 3, 5),
                                    LocalDateTime(2024, 3, 5), std::nullopt});
        d.devices.insert(dev.name, dev);
        StateDocumentWriter w;
        const StateDocumentWriter::Parts& p = w.update(d);
        const std::string t = text.toStdString();
        QCOMPARE(p.pcPrice, t);
        QCOMPARE(p.pcPrices, "{\"Pc 1\":" + t + "}");
        QVERIFY(p.debts.find("\"amount\":" + t + ",") != std::string::npos);
        QVERIFY(p.devices.find("\"price\":" + t + ",") != std::string::npos);
        // Read back: a floating-point JSON number holding the same double.
        const ordered_json whole =
            ordered_json::parse(w.wholeStateDocument(LocalDateTime(2024, 3, 5)));
        QVERIFY(whole.at("pcPrices").at("Pc 1").is_number_float());
        QCOMPARE(whole.at("pcPrices").at("Pc 1").get<double>(), value);
        QCOMPARE(std::signbit(whole.at("pcPrice").get<double>()), std::signbit(value));
        QCOMPARE(whole.at("debts").at(0).at("amount").get<double>(), value);
    }

    // A value that is not finite has no JSON form: the update is refused and
    // the texts of the last good update stay.
    void nonFiniteIsRefused_data() {
        QTest::addColumn<int>("where");
        QTest::newRow("pcPrice") << 0;
        QTest::newRow("tablePrices") << 1;
        QTest::newRow("order line") << 2;
        QTest::newRow("expense") << 3;
        QTest::newRow("catalogue") << 4;
    }
    void nonFiniteIsRefused() {
        QFETCH(int, where);
        LoungeData d = richState();
        StateDocumentWriter w;
        const std::string good = everything(w, d);
        const double bad = std::numeric_limits<double>::quiet_NaN();
        switch (where) {
        case 0:
            d.pcPrice = -std::numeric_limits<double>::infinity();
            break;
        case 1:
            d.tablePrices.insert(u"Table 1"_s, bad);
            break;
        case 2:
            d.devices.find(u"Pc 2"_s)->orders[0].price = bad;
            break;
        case 3:
            d.todayExpenses.append(
                LedgerEntry::expense(u"كهرباء"_s, bad, u"فاتورة"_s, LocalDateTime(2024, 3, 5)));
            break;
        case 4:
            d.orderPrices.insert(u"نرگيلة (تفاحتين)"_s, std::numeric_limits<double>::infinity());
            break;
        }
        d.isDarkMode = true; // a change that must not come through alone
        QVERIFY_THROWS_EXCEPTION(NonFiniteNumberError, w.update(d));
        const LocalDateTime when(2024, 3, 5, 18, 7, 9, 120);
        QCOMPARE(w.wholeStateDocument(when) + "\n" + w.emergencyDocument(when) + "\n" +
                     w.pricesObject(),
                 good);
    }

    // The same entry object twice in a ledger (added twice), on a save that
    // reuses the texts of the one before.
    void sameEntryTwice() {
        LoungeData d = richState();
        StateDocumentWriter w;
        everything(w, d);
        d.todayExpenses.append(d.todayExpenses.first());
        d.debts.append(d.debts.at(1));
        d.debts.append(d.debts.at(1));
        const std::string kept = everything(w, d);
        StateDocumentWriter fresh;
        QCOMPARE(kept, everything(fresh, d));
        const ordered_json whole = ordered_json::parse(w.wholeStateDocument(LocalDateTime::now()));
        QCOMPARE(whole.at("todayExpenses").size(), size_t(4));
        QCOMPARE(whole.at("todayExpenses").at(3), d.todayExpenses.first().json());
        QCOMPARE(whole.at("debts").size(), size_t(5));
        // And once more, with every text taken from the cache.
        QCOMPARE(everything(w, d), kept);
    }

    // Texts kept from the last save must never stand for a changed state:
    // after each change the texts equal those of a writer that starts afresh.
    void reusedTextsFollowChanges_data() {
        QTest::addColumn<int>("change");
        QTest::newRow("note") << 0;
        QTest::newRow("elapsed time") << 1;
        QTest::newRow("order quantity") << 2;
        QTest::newRow("device removed") << 3;
        QTest::newRow("device renamed") << 4;
        QTest::newRow("expense removed") << 5;
        QTest::newRow("equal expense added") << 6;
        QTest::newRow("debt replaced") << 7;
        QTest::newRow("lists emptied") << 8;
        QTest::newRow("prices and flags") << 9;
    }
    void reusedTextsFollowChanges() {
        QFETCH(int, change);
        LoungeData d = richState();
        StateDocumentWriter kept;
        everything(kept, d);
        switch (change) {
        case 0:
            d.devices.find(u"Pc 3"_s)->notes = u"x"_s;
            break;
        case 1:
            d.devices.find(u"Pc 2"_s)->elapsedTime += std::chrono::seconds(1);
            break;
        case 2:
            d.devices.find(u"Pc 1"_s)->orders[0].quantity += 1;
            break;
        case 3:
            d.devices.remove(u"Pc 4"_s);
            break;
        case 4: {
            DeviceData moved = *d.devices.take(u"Pc 5"_s);
            moved.name = u"VIP"_s;
            d.devices.insert(u"VIP"_s, moved);
            break;
        }
        case 5:
            d.todayExpenses.removeAt(1);
            break;
        case 6:
            d.todayExpenses.append(LedgerEntry(d.todayExpenses.first().json()));
            break;
        case 7:
            d.debts[0] = LedgerEntry::debt(u"آخر"_s, 1.0, LocalDateTime(2024, 1, 1));
            break;
        case 8:
            d.todayExpenses.clear();
            d.manualRevenues.clear();
            d.debts.clear();
            break;
        case 9:
            d.pcPrice = 1750.0;
            d.isDarkMode = true;
            d.ps4Prices.remove(u"Arabia 1"_s);
            d.completedMonths.insert(u"2024-03"_s);
            break;
        }
        StateDocumentWriter fresh;
        QCOMPARE(everything(kept, d), everything(fresh, d));
        // And once more with nothing changed in between.
        QCOMPARE(everything(kept, d), everything(fresh, d));
    }
};

QTEST_GUILESS_MAIN(TestStateDocumentWriter)
#include "tst_state_document_writer.moc"
