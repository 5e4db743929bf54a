#include "core/storage/state_document_writer.h"

#include <QtTest>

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
