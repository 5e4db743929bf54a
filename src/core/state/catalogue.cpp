#include "core/state/catalogue.h"

#include "core/state/category_items.h"

#include <optional>

void Catalogue::addNewCategory(const QString& category) {
    if (!m_data.customCategories.contains(category))
        m_data.customCategories.insert(category, {});
}

namespace {

bool isListed(const LoungeData& data, const QString& item) {
    for (const auto& [category, items] : data.customCategories)
        if (items.contains(item))
            return true;
    return false;
}

} // namespace

void catalogueprices::dropUnlisted(LoungeData& data, const QStringList& items) {
    // The price table is shared by name: a name another category still lists
    // keeps its price, or it would leave that category's menu too.
    for (const QString& item : items)
        if (!isListed(data, item))
            data.orderPrices.remove(item);
}

void Catalogue::removeCategory(const QString& category) {
    const std::optional<QStringList> items = m_data.customCategories.take(category);
    if (items)
        catalogueprices::dropUnlisted(m_data, *items);
}

bool Catalogue::updateCategoryName(const QString& oldName, const QString& newName) {
    if (!m_data.customCategories.contains(oldName) || m_data.customCategories.contains(newName))
        return false;
    QStringList items = *m_data.customCategories.take(oldName);
    m_data.customCategories.insert(newName, std::move(items));
    return true;
}

bool Catalogue::addItemToCategory(const QString& category, const QString& item, double price) {
    const bool created = !m_data.customCategories.contains(category);
    m_data.customCategories[category].append(item);
    m_data.orderPrices.insert(item, price);
    return created;
}

void Catalogue::removeItemFromCategory(const QString& category, const QString& item) {
    if (QStringList* items = m_data.customCategories.find(category))
        items->removeOne(item);
    catalogueprices::dropUnlisted(m_data, {item});
}

QStringList Catalogue::getCategoryItems(const QString& category) const {
    return m_data.customCategories.value(category);
}

QStringList Catalogue::getAvailableItemsForCategory(const QString& category) const {
    QStringList out;
    if (const QStringList* items = m_data.customCategories.find(category)) {
        for (const QString& item : *items) {
            if (m_data.orderPrices.value(item, 0.0) > 0.0)
                out.append(item);
        }
    }
    return out;
}

double Catalogue::getOrderPrice(const QString& item) const {
    return m_data.orderPrices.value(item, 0.0);
}

void Catalogue::addOrders(QList<OrderItem>& lines, const QList<OrderItem>& items,
                          const LocalDateTime& now) {
    for (const OrderItem& item : items) {
        auto same = std::find_if(lines.begin(), lines.end(),
                                 [&](const OrderItem& o) { return o.name == item.name; });
        if (same != lines.end()) {
            same->quantity += item.quantity;
            same->lastOrderTime = now;
        } else {
            lines.append(item);
        }
    }
}

bool Catalogue::removeOrderByIndex(QList<OrderItem>& lines, qsizetype index) {
    if (index < 0 || index >= lines.size())
        return false;
    lines.removeAt(index);
    return true;
}

bool Catalogue::removeOrder(QList<OrderItem>& lines, const OrderItem& line) {
    const OrderItem* base = lines.constData();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (base + i == &line) {
            lines.removeAt(i);
            return true;
        }
    }
    return lines.removeOne(line);
}
