#include "ui/sessions/orders_tab.h"

using namespace Qt::StringLiterals;

OrdersTab::OrdersTab(const AppContext& ctx, const QString& deviceName, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_deviceName(deviceName) {
    setObjectName(u"ordersTab"_s);
}
