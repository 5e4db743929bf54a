#pragma once

#include "core/state/lounge_data.h"

#include <QList>
#include <QString>
#include <QStringList>

// The café catalogue (categories of item names, one price per item name) and
// the order lines of a device. Data only: no saving, no signals.
class Catalogue {
public:
    explicit Catalogue(LoungeData& data) : m_data(data) {}

    // A present category keeps its items (the name is not reset to empty).
    void addNewCategory(const QString& category);
    void removeCategory(const QString& category);
    // False (nothing changed) when the old name is missing or the new one exists.
    bool updateCategoryName(const QString& oldName, const QString& newName);
    // True when the category had to be created.
    bool addItemToCategory(const QString& category, const QString& item, double price);
    void removeItemFromCategory(const QString& category, const QString& item);
    QStringList getCategoryItems(const QString& category) const;
    QStringList getAvailableItemsForCategory(const QString& category) const;
    double getOrderPrice(const QString& item) const;

    // Merges items into lines by item name: a present line gains the quantity
    // and lastOrderTime := now (price, first time and note stay); others append.
    static void addOrders(QList<OrderItem>& lines, const QList<OrderItem>& items,
                          const LocalDateTime& now);
    // False when the index is outside the list.
    static bool removeOrderByIndex(QList<OrderItem>& lines, qsizetype index);
    // Removes the very line (same address in the list) when given one of the
    // list's own elements, else the first line equal to it. False when none.
    static bool removeOrder(QList<OrderItem>& lines, const OrderItem& line);

private:
    LoungeData& m_data;
};
