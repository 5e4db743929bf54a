#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

class LedgerEntry;
struct OrderItem;

// Prices and amounts that are not finite numbers (NaN, ±infinity) have no
// stored form and would spoil every copy of the state, so the state's setters
// ignore them: each check logs one warning naming the operation and says no.
namespace amountcheck {

bool finite(std::initializer_list<double> values, const QString& operation);
// A ledger entry's "amount" when it holds a number.
bool finite(const LedgerEntry& entry, const QString& operation);
bool finite(const QList<OrderItem>& items, const QString& operation);

} // namespace amountcheck
