#pragma once

#include "ui/common/app_context.h"

#include <QWidget>

class QLabel;
class QFrame;
class QScrollArea;

// The device screen's orders page (second tab): the summary bar, the order
// lines with their amounts, and add, edit and delete through the order dialog.
//
// Controls for tests: "addOrderButton", "ordersSummary" with "ordersCount" and
// "ordersTotal", "ordersEmpty"; per line i "orderLine_<i>" with
// "orderEdit_<i>" and "orderDelete_<i>".
class OrdersTab final : public QWidget {
    Q_OBJECT
public:
    OrdersTab(const AppContext& ctx, const QString& deviceName, QWidget* parent = nullptr);

    void refresh();

private:
    void addOrder();
    void editOrder(qsizetype index);
    void deleteOrder(qsizetype index);
    QWidget* buildLines();

    AppContext m_ctx;
    QString m_deviceName;
    QFrame* m_summary = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_total = nullptr;
    QScrollArea* m_list = nullptr;
    // What the list shows, so the per-second clock notifications redraw nothing.
    QString m_shown;
    bool m_built = false;
};
