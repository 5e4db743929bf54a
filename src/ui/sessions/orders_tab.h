#pragma once

#include "ui/app/app_context.h"

#include <QWidget>

// The device screen's orders page (second tab). Empty until the orders are
// built; keep the constructor, the device screen makes it.
class OrdersTab final : public QWidget {
    Q_OBJECT
public:
    OrdersTab(const AppContext& ctx, const QString& deviceName, QWidget* parent = nullptr);

private:
    AppContext m_ctx;
    QString m_deviceName;
};
