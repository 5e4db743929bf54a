#include "core/state/amount_check.h"

#include "core/common/log.h"
#include "core/state/ledger_entry.h"
#include "core/state/order_item.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace amountcheck {

namespace {

bool refuse(const QString& operation) {
    qCWarning(lcState).noquote() << QString(
        u"⚠️ تم تجاهل قيمة غير صالحة (ليست رقماً منتهياً): "_s +
        operation);
    return false;
}

} // namespace

bool finite(std::initializer_list<double> values, const QString& operation) {
    for (const double v : values) {
        if (!std::isfinite(v))
            return refuse(operation);
    }
    return true;
}

bool finite(const LedgerEntry& entry, const QString& operation) {
    const auto it = entry.json().find("amount");
    if (it != entry.json().end() && it->is_number_float() && !std::isfinite(it->get<double>()))
        return refuse(operation);
    return true;
}

bool finite(const QList<OrderItem>& items, const QString& operation) {
    for (const OrderItem& item : items) {
        if (!std::isfinite(item.price))
            return refuse(operation);
    }
    return true;
}

} // namespace amountcheck
