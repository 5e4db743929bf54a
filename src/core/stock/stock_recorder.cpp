/*
 * Installs itself as the state's money recorder while it lives, paired with any recorder already
 * there, and answers added orders from the stock book.
 */
#include "core/stock/stock_recorder.h"

#include "core/state/app_state.h"
#include "core/stock/stock_book.h"

StockRecorder::StockRecorder(AppState& state, StockBook& book)
    : m_state(state), m_book(book), m_previous(state.moneyRecorder()) {
    if (m_previous) {
        m_pair = std::make_unique<MoneyRecorderPair>(*m_previous, *this);
        state.setMoneyRecorder(m_pair.get());
    } else {
        state.setMoneyRecorder(this);
    }
}

StockRecorder::~StockRecorder() {
    // A recorder that someone else installed since then is left in place.
    if (m_state.moneyRecorder() == m_pair.get() || m_state.moneyRecorder() == this)
        m_state.setMoneyRecorder(m_previous);
}

QString StockRecorder::ordersAdding(const QString& device, const QList<OrderItem>& items) {
    return m_book.ordersAdding(device, items);
}
