#include "ui/finance/ledger_edit.h"

#include "core/common/typed_number.h"
#include "ui/finance/finance_text.h"

#include <algorithm>

namespace ledgeredit {

QString amountText(const LedgerEntry& entry, const QString& missing, bool digitsOnly) {
    const auto& j = entry.json();
    if (!j.is_object() || !j.contains("amount") || !j["amount"].is_number())
        return missing;
    if (digitsOnly)
        return typednumber::digitFieldText(entry.amount());
    return financetext::amount(entry.amount());
}

LedgerEntry withDateOf(const LedgerEntry& old, const LedgerEntry& fresh, const LocalDateTime& now) {
    nlohmann::ordered_json j = fresh.json();
    const auto& o = old.json();
    if (o.is_object() && o.contains("date"))
        j["date"] = o.at("date");
    else
        j["date"] = now.toStdString();
    return LedgerEntry(std::move(j));
}

bool holds(const QList<LedgerEntry>& ledger, const LedgerEntry& entry) {
    return std::any_of(ledger.cbegin(), ledger.cend(),
                       [&](const LedgerEntry& e) { return e.isSameEntry(entry); });
}

} // namespace ledgeredit
