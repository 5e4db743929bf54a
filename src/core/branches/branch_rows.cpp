#include "core/branches/branch_rows.h"

#include "core/journal/journal_totals.h"
#include "core/state/device_registry.h"
#include "core/state/whole_dinars.h"

namespace BranchRows {

nlohmann::ordered_json row(const JournalEntry& e) {
    using Type = JournalEntry::Type;
    const DayTotals d = JournalTotals::summarize({e});
    nlohmann::ordered_json r;
    r["number"] = e.number;
    r["time"] = e.time.toString().toStdString();
    r["type"] = JournalEntry::typeText(e.type).toStdString();
    if (e.type == Type::Session || e.type == Type::Prepaid)
        r["kind"] = e.kind.toStdString();
    else if (e.type == Type::Sale ||
             (e.type == Type::Void && e.device == DeviceRegistry::directSaleName))
        r["kind"] = DeviceRegistry::directSaleName.toStdString();
    else
        r["kind"] = nullptr;
    r["takings"] = d.takings();
    nlohmann::ordered_json categories = nlohmann::ordered_json::object();
    for (const CategoryTotals& c : d.ordersByCategory)
        categories[c.category.toStdString()] =
            nlohmann::ordered_json::array({c.quantity, c.amount});
    r["categories"] = categories;
    if (e.type == Type::Close) {
        r["expected"] = wholedinars::of(e.expectedCash);
        r["counted"] = wholedinars::of(e.countedCash);
    } else {
        r["expected"] = nullptr;
        r["counted"] = nullptr;
    }
    r["entry"] = e.toJson();
    return r;
}

nlohmann::ordered_json row(const StoredEntry& stored, const QString& previousHash) {
    nlohmann::ordered_json r = row(JournalEntry::fromText(stored.text));
    r["number"] = stored.number;
    r["hash"] = stored.hash.toStdString();
    r["prev"] = previousHash.toStdString();
    r["body"] = stored.text.toStdString();
    return r;
}

QString batch(const QList<StoredEntry>& entries, const QString& previousHash) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    QString previous = previousHash;
    for (const StoredEntry& e : entries) {
        array.push_back(row(e, previous));
        previous = e.hash;
    }
    return QString::fromStdString(array.dump());
}

} // namespace BranchRows
