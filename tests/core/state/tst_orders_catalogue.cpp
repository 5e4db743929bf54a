#include "core/state/category_items.h"
#include "state_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const LocalDateTime t0(2024, 1, 1, 12);
OrderItem line(const QString& name, double price, qint64 qty, std::optional<QString> notes = {}) {
    return OrderItem{name, price, qty, t0, t0, std::move(notes)};
}
} // namespace

class TestOrdersCatalogue final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { LocalDateTime::setNowSourceForTesting(nullptr); }

    void addOrdersMergesByName() {
        StateFixture f;
        const LocalDateTime later(2024, 1, 1, 13, 0, 0, 0, 7);
        f->addOrders(u"Pc 1"_s, {line(u"tea"_s, 1000.0, 1, u"hot"_s)});
        LocalDateTime::setNowSourceForTesting([later] { return later; });
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f.storage->resetCounts();
        f->addOrders(u"Pc 1"_s, {line(u"tea"_s, 1500.0, 2), line(u"cola"_s, 750.0, 1),
                                 line(u"cola"_s, 800.0, 4)});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 1);
        const QList<OrderItem>& orders = f->getOrders(u"Pc 1"_s);
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders[0].quantity, 3);
        QCOMPARE(orders[0].price, 1000.0);
        QCOMPARE(orders[0].firstOrderTime, t0);
        QCOMPARE(orders[0].lastOrderTime, later);
        QCOMPARE(orders[0].notes, std::optional<QString>(u"hot"_s));
        QCOMPARE(orders[1].name, u"cola"_s);
        QCOMPARE(orders[1].quantity, 5);
        QCOMPARE(orders[1].price, 750.0);
        QCOMPARE(orders[1].lastOrderTime, later);
    }

    void addOrdersOfOwnList() {
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"tea"_s, 1000.0, 2)});
        f->addOrders(u"Pc 1"_s, f->getOrders(u"Pc 1"_s));
        QCOMPARE(f->getOrders(u"Pc 1"_s).size(), 1);
        QCOMPARE(f->getOrders(u"Pc 1"_s).first().quantity, 4);
    }

    void removeOrderByIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("-1") << -1 << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("count") << 2 << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("first") << 0 << QStringList{u"b"_s};
        QTest::newRow("last") << 1 << QStringList{u"a"_s};
    }
    void removeOrderByIndex() {
        QFETCH(int, index);
        QFETCH(QStringList, left);
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"a"_s, 1.0, 1), line(u"b"_s, 2.0, 1)});
        f.storage->resetCounts();
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->removeOrderByIndex(u"Pc 1"_s, index);
        QStringList names;
        for (const OrderItem& o : f->getOrders(u"Pc 1"_s))
            names << o.name;
        QCOMPARE(names, left);
        const int changed = left.size() == 2 ? 0 : 1;
        QCOMPARE(spy.count(), changed);
        QCOMPARE(f.storage->saveRequests(), changed);
    }

    void removeOrderTakesThatLine() {
        StateFixture f;
        const QString sale = AppState::directSaleName();
        QCOMPARE(sale, u"البيع المباشر"_s);
        // Two identical lines can only come from stored data.
        DeviceData& d = f->getDeviceData(sale);
        d.orders = {line(u"x"_s, 1.0, 1), line(u"y"_s, 2.0, 1), line(u"x"_s, 1.0, 1)};
        d.orders[2].quantity = 1;
        const OrderItem& third = f->getOrders(sale).at(2);
        f->removeOrder(third);
        QCOMPARE(f->getOrders(sale).size(), 2);
        QCOMPARE(f->getOrders(sale).at(0).name, u"x"_s);
        QCOMPARE(f->getOrders(sale).at(1).name, u"y"_s);
        // A copy removes the first equal line; an unknown line nothing, but
        // the call still notifies and saves.
        f.storage->resetCounts();
        f->removeOrder(line(u"nothing"_s, 0.0, 1));
        QCOMPARE(f->getOrders(sale).size(), 2);
        QCOMPARE(f.storage->saveRequests(), 1);
        f->removeOrder(line(u"y"_s, 2.0, 1));
        QCOMPARE(f->getOrders(sale).size(), 1);
    }

    void editOrderKeepsFirstTime() {
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"tea"_s, 1000.0, 1)});
        f.storage->resetCounts();
        const LocalDateTime later(2024, 2, 2);
        LocalDateTime::setNowSourceForTesting([later] { return later; });
        QSignalSpy spy(f.state.get(), &AppState::changed);
        QVERIFY(f->editOrder(u"Pc 1"_s, 0, line(u"coffee"_s, 1200.0, 2, u"no sugar"_s)));
        QVERIFY(!f->editOrder(u"Pc 1"_s, 1, line(u"x"_s, 1.0, 1)));
        const OrderItem& o = f->getOrders(u"Pc 1"_s).first();
        QCOMPARE(o.name, u"coffee"_s);
        QCOMPARE(o.quantity, 2);
        QCOMPARE(o.firstOrderTime, t0);
        QCOMPARE(o.lastOrderTime, later);
        QCOMPARE(o.notes, std::optional<QString>(u"no sugar"_s));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void categories() {
        StateFixture f;
        QSignalSpy renamed(f.state.get(), &AppState::categoryRenamed);
        f->addNewCategory(u"مشروبات"_s);
        QCOMPARE(f.storage->saveRequests(), 1);
        QCOMPARE(f.storage->emergencySaves(), 1);
        f->addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1000.0);
        f->addItemToCategory(u"مشروبات"_s, u"ماء"_s, 0.0);
        f->addItemToCategory(u"أكل"_s, u"برغر"_s, 5000.0);
        f->addItemToCategory(u"أكل"_s, u"شاي"_s, 1250.0);
        QCOMPARE(f.storage->emergencySaves(), 5);
        QCOMPARE(f->customCategories().keys(), (QList<QString>{u"مشروبات"_s, u"أكل"_s}));
        QCOMPARE(f->getCategoryItems(u"مشروبات"_s), (QStringList{u"شاي"_s, u"ماء"_s}));
        QCOMPARE(f->getAvailableItemsForCategory(u"مشروبات"_s), QStringList{u"شاي"_s});
        QCOMPARE(f->getOrderPrice(u"شاي"_s), 1250.0);
        QCOMPARE(f->getOrderPrice(u"unknown"_s), 0.0);
        QVERIFY(f->getCategoryItems(u"none"_s).isEmpty());
        QVERIFY(f->getAvailableItemsForCategory(u"none"_s).isEmpty());

        // Adding a present category keeps its items.
        f->addNewCategory(u"مشروبات"_s);
        QCOMPARE(f->getCategoryItems(u"مشروبات"_s).size(), 2);

        // Renaming to a taken name does nothing; a rename goes to the end.
        f.storage->resetCounts();
        f->updateCategoryName(u"مشروبات"_s, u"أكل"_s);
        f->updateCategoryName(u"none"_s, u"x"_s);
        QCOMPARE(renamed.count(), 0);
        QCOMPARE(f.storage->saveRequests(), 0);
        f->updateCategoryName(u"مشروبات"_s, u"بارد"_s);
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(renamed.first().at(0).toString(), u"مشروبات"_s);
        QCOMPARE(renamed.first().at(1).toString(), u"بارد"_s);
        QCOMPARE(f->customCategories().keys(), (QList<QString>{u"أكل"_s, u"بارد"_s}));
        QCOMPARE(f.storage->saveRequests(), 1);

        // A name another category still lists keeps its one price.
        f->removeItemFromCategory(u"أكل"_s, u"شاي"_s);
        QCOMPARE(f->getCategoryItems(u"أكل"_s), QStringList{u"برغر"_s});
        QCOMPARE(f->getCategoryItems(u"بارد"_s), (QStringList{u"شاي"_s, u"ماء"_s}));
        QCOMPARE(f->getAvailableItemsForCategory(u"بارد"_s), QStringList{u"شاي"_s});
        QCOMPARE(f->getOrderPrice(u"شاي"_s), 1250.0);

        f->removeCategory(u"أكل"_s);
        QVERIFY(!f->customCategories().contains(u"أكل"_s));
        QVERIFY(!f->orderPrices().contains(u"برغر"_s));
    }

    void removingACategoryKeepsPricesOfSharedNames() {
        StateFixture f;
        f->addItemToCategory(u"مشروبات ساخنة"_s, u"شاي"_s, 1000.0);
        f->addItemToCategory(u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 1500.0);
        f->addItemToCategory(u"عروض الصباح"_s, u"شاي"_s, 1000.0);
        f->removeCategory(u"مشروبات ساخنة"_s);
        QCOMPARE(f->getOrderPrice(u"شاي"_s), 1000.0);
        QCOMPARE(f->getAvailableItemsForCategory(u"عروض الصباح"_s), QStringList{u"شاي"_s});
        QVERIFY(!f->orderPrices().contains(u"قهوة تركية"_s));
        // The last category listing it takes the price with it.
        f->removeCategory(u"عروض الصباح"_s);
        QVERIFY(f->orderPrices().isEmpty());
    }

    void replaceCategoryItemsSavesOnce() {
        StateFixture f;
        f->addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1000.0);
        f->addItemToCategory(u"مشروبات"_s, u"ماء"_s, 500.0);
        f->addItemToCategory(u"عروض"_s, u"ماء"_s, 500.0);
        f.storage->resetCounts();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        categoryitems::replace(*f, u"مشروبات"_s, {{u"قهوة"_s, 2000.0}, {u"شاي"_s, 1250.0}});
        QCOMPARE(f->getCategoryItems(u"مشروبات"_s), (QStringList{u"قهوة"_s, u"شاي"_s}));
        QCOMPARE(f->getOrderPrice(u"شاي"_s), 1250.0);
        QCOMPARE(f->getOrderPrice(u"قهوة"_s), 2000.0);
        // Water left this category but another lists it: its price stays.
        QCOMPARE(f->getOrderPrice(u"ماء"_s), 500.0);
        QCOMPARE(f.storage->saveRequests(), 1);
        QCOMPARE(f.storage->emergencySaves(), 1);
        QCOMPARE(changed.count(), 1);
        // The category keeps its place in the order.
        QCOMPARE(f->customCategories().keys(), (QList<QString>{u"مشروبات"_s, u"عروض"_s}));
        categoryitems::replace(*f, u"عروض"_s, {});
        QVERIFY(f->getCategoryItems(u"عروض"_s).isEmpty());
        QVERIFY(!f->orderPrices().contains(u"ماء"_s));
        // A price that is not a finite number changes nothing.
        f.storage->resetCounts();
        categoryitems::replace(*f, u"مشروبات"_s, {{u"شاي"_s, qInf()}});
        QCOMPARE(f->getCategoryItems(u"مشروبات"_s).size(), 2);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void duplicateItemsAndFirstRemoval() {
        StateFixture f;
        f->addItemToCategory(u"c"_s, u"a"_s, 1.0);
        f->addItemToCategory(u"c"_s, u"b"_s, 1.0);
        f->addItemToCategory(u"c"_s, u"a"_s, 2.0);
        QCOMPARE(f->getCategoryItems(u"c"_s), (QStringList{u"a"_s, u"b"_s, u"a"_s}));
        f->removeItemFromCategory(u"c"_s, u"a"_s);
        QCOMPARE(f->getCategoryItems(u"c"_s), (QStringList{u"b"_s, u"a"_s}));
        // Still listed once: the price stays until the last one goes.
        QCOMPARE(f->getOrderPrice(u"a"_s), 2.0);
        f->removeItemFromCategory(u"c"_s, u"a"_s);
        QCOMPARE(f->getOrderPrice(u"a"_s), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestOrdersCatalogue)
#include "tst_orders_catalogue.moc"
