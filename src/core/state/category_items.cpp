#include "core/state/category_items.h"

#include "core/common/log.h"
#include "core/state/amount_check.h"
#include "core/state/app_state.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace categoryitems {

void replace(AppState& state, const QString& category,
             const QList<std::pair<QString, double>>& items) {
    for (const auto& [name, price] : items)
        if (!amountcheck::finite({price}, u"replaceCategoryItems "_s + name))
            return;
    LoungeData& data = state.dataForStore();
    const QStringList before = data.customCategories.value(category);
    QStringList names;
    names.reserve(items.size());
    for (const auto& [name, price] : items) {
        names.append(name);
        data.orderPrices.insert(name, price);
    }
    if (QStringList* list = data.customCategories.find(category))
        *list = std::move(names);
    else
        data.customCategories.insert(category, std::move(names));
    catalogueprices::dropUnlisted(data, before);
    state.storage()._saveToPrefs();
    state.storage()._emergencySave();
    qCInfo(lcState).noquote() << QString(u"✅ تم حفظ عناصر القسم: "_s + category + u" ("_s +
                                         QString::number(items.size()) + u")"_s);
    state.notifyChanged();
}

} // namespace categoryitems
