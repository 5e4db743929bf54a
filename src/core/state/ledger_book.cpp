#include "core/state/ledger_book.h"

namespace {
void removeSame(QList<LedgerEntry>& list, const LedgerEntry& entry) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).isSameEntry(entry)) {
            list.removeAt(i);
            return;
        }
    }
}
} // namespace

bool LedgerBook::addExpense(const LedgerEntry& entry) {
    m_data.todayExpenses.append(entry);
    return true;
}

bool LedgerBook::removeExpense(const LedgerEntry& entry) {
    removeSame(m_data.todayExpenses, entry);
    return true;
}

bool LedgerBook::addRevenue(const LedgerEntry& entry) {
    m_data.manualRevenues.append(entry);
    return true;
}

bool LedgerBook::removeRevenue(const LedgerEntry& entry) {
    removeSame(m_data.manualRevenues, entry);
    return true;
}

bool LedgerBook::addCompletedMonth(const QString& key) {
    m_data.completedMonths.insert(key);
    return true;
}

bool LedgerBook::removeCompletedMonth(const QString& key) {
    return m_data.completedMonths.remove(key);
}

bool LedgerBook::clearCurrentMonthData() {
    m_data.manualRevenues.clear();
    m_data.todayExpenses.clear();
    return true;
}

bool LedgerBook::addDebt(const QString& name, double amount, const LocalDateTime& now) {
    m_data.debts.append(LedgerEntry::debt(name, amount, now));
    return true;
}

bool LedgerBook::addDebtEntry(const LedgerEntry& entry) {
    m_data.debts.append(entry);
    return true;
}

LedgerEntry LedgerBook::editedDebt(const LedgerEntry& old, const QString& name, double amount) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = name.toStdString();
    j["amount"] = amount;
    j["date"] = old.json().is_object() && old.json().contains("date") ? old.json()["date"]
                                                                      : nlohmann::ordered_json();
    return LedgerEntry(std::move(j));
}

bool LedgerBook::updateDebt(qsizetype index, const QString& name, double amount) {
    if (index < 0 || index >= m_data.debts.size())
        return false;
    m_data.debts[index] = editedDebt(m_data.debts.at(index), name, amount);
    return true;
}

bool LedgerBook::removeDebt(qsizetype index) {
    if (index < 0 || index >= m_data.debts.size())
        return false;
    m_data.debts.removeAt(index);
    return true;
}

double LedgerBook::getTotalDebts() const {
    double total = 0.0;
    for (const LedgerEntry& e : m_data.debts)
        total += e.amount();
    return total;
}
