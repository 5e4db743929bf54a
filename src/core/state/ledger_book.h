#pragma once

#include "core/state/lounge_data.h"

// The money ledgers: expenses, manual revenues, closed months and debts.
// Each operation returns whether AppState should save and notify.
class LedgerBook {
public:
    explicit LedgerBook(LoungeData& data) : m_data(data) {}

    bool addExpense(const LedgerEntry& entry);
    // By identity; saves and notifies also when no entry matched.
    bool removeExpense(const LedgerEntry& entry);
    bool addRevenue(const LedgerEntry& entry);
    bool removeRevenue(const LedgerEntry& entry);
    // Saves and notifies also when the key was present.
    bool addCompletedMonth(const QString& key);
    bool removeCompletedMonth(const QString& key);
    bool clearCurrentMonthData();
    bool addDebt(const QString& name, double amount, const LocalDateTime& now);
    bool addDebtEntry(const LedgerEntry& entry);
    // The entry updateDebt puts in old's place.
    static LedgerEntry editedDebt(const LedgerEntry& old, const QString& name, double amount);
    bool updateDebt(qsizetype index, const QString& name, double amount);
    bool removeDebt(qsizetype index);
    double getTotalDebts() const;

private:
    LoungeData& m_data;
};
