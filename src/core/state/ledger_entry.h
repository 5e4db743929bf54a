#pragma once

#include "core/common/local_date_time.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// One entry of a money ledger: an expense {"type", "amount", "description",
// "date"}, a revenue {"amount", "description", "date"} or a debt {"name",
// "amount", "date"}, kept as the JSON object it is stored as.
//
// Entries are shared, immutable handles: a copy of a ledger list holds the
// very same entries, and removeExpense / removeRevenue find an entry by
// identity (isSameEntry), not by equal contents. An edit is a new entry.
class LedgerEntry {
public:
    LedgerEntry();
    explicit LedgerEntry(nlohmann::ordered_json object);

    // An expense paid from somewhere other than the drawer carries one more
    // key, "paidFrom": "elsewhere", after "date"; one from the drawer is
    // stored exactly as before.
    static LedgerEntry expense(const QString& type, double amount, const QString& description,
                               const LocalDateTime& date, bool paidElsewhere = false);
    static LedgerEntry revenue(double amount, const QString& description,
                               const LocalDateTime& date);
    static LedgerEntry debt(const QString& name, double amount, const LocalDateTime& date);

    const nlohmann::ordered_json& json() const { return *m_object; }
    bool isSameEntry(const LedgerEntry& other) const { return m_object == other.m_object; }

    // Any JSON number reads as the amount; missing or not a number gives 0.
    double amount() const;
    bool has(const char* key) const;
    // The text under key; empty when missing or not a string.
    QString text(const char* key) const;
    // An expense not paid from the drawer.
    bool paidElsewhere() const { return text("paidFrom") == QStringLiteral("elsewhere"); }
    // The parsed "date"; nullopt when missing or unreadable.
    std::optional<LocalDateTime> date() const;

private:
    std::shared_ptr<const nlohmann::ordered_json> m_object;
};
