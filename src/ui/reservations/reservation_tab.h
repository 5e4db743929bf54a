#pragma once

#include "ui/app/app_context.h"

#include <QWidget>

// The home screen's reservations page (tab 3). Empty until the reservations
// screens are built; keep the constructor, the home screen makes it.
class ReservationTab final : public QWidget {
    Q_OBJECT
public:
    explicit ReservationTab(const AppContext& ctx, QWidget* parent = nullptr);

private:
    AppContext m_ctx;
};
