#pragma once

#include "core/state/money_recorder.h"

#include <memory>

class AppState;
class StockBook;

// Passes the state's device orders on to the stock book, after the state's
// own recorder (the journal's), which it finds in place and puts back when it
// goes. Sales, voids and edits reach the stock through the journal's entries
// (StockBook is the journal's companion); only the orders, which nothing
// journals until the bill, come this way.
class StockRecorder final : public MoneyRecorder {
public:
    StockRecorder(AppState& state, StockBook& book);
    ~StockRecorder() override;
    StockRecorder(const StockRecorder&) = delete;
    StockRecorder& operator=(const StockRecorder&) = delete;

    QString deviceEmptying(const QString&, const BillTotals&,
                           const std::optional<LedgerEntry>&) override {
        return {};
    }
    QString walkInSale(const QList<OrderItem>&) override { return {}; }
    QString orderLineRemoving(const QString&, const OrderItem&) override { return {}; }
    QString sessionTransferring(const QString&, const QString&) override { return {}; }
    QString ordersAdding(const QString& device, const QList<OrderItem>& items) override;

private:
    AppState& m_state;
    StockBook& m_book;
    MoneyRecorder* m_previous = nullptr;
    std::unique_ptr<MoneyRecorderPair> m_pair;
};
