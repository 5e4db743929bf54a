#pragma once

#include "core/state/order_item.h"
#include "ui/common/app_context.h"

#include <QList>
#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;

// The home screen's walk-in sale page (fifth tab): a tile that opens the
// order dialog for "البيع المباشر", and the list of that pseudo-device's
// orders with rounded amounts. With a sales journal, the last walk-in basket
// can be printed again on the cashier's printer, marked as a copy.
//
// Controls for tests: "directSaleTile", "directSaleEmpty", "reprintSaleButton"
// (shown once a sale was journalled); per line i
// "saleLine_<i>" with "saleDetails" and "saleDelete_<i>"; under the lines
// "directSaleTotal". A day close empties the list (its lines are in the
// closed day's journal).
class DirectSaleTab final : public QWidget {
    Q_OBJECT
public:
    explicit DirectSaleTab(const AppContext& ctx, QWidget* parent = nullptr);

    void _showDirectSaleDialog();
    // The walk-in basket dialog, prefilled with basket when given.
    void openBasket(const std::optional<QList<OrderItem>>& basket);
    void _reprintLastSale();
    // "الكمية: q × p = a د.ع", price and amount rounded (halves up).
    static QString lineText(double price, qint64 quantity);

private:
    void refresh();
    void refreshReprint();
    QWidget* _buildDirectSaleOrdersList();

    AppContext m_ctx;
    QScrollArea* m_list = nullptr;
    QPushButton* m_reprint = nullptr;
    QString m_shown;
    bool m_built = false;
};
