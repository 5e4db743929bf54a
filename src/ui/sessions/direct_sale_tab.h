#pragma once

#include "ui/app/app_context.h"

#include <QWidget>

// The home screen's walk-in sale page (tab 4). Empty until the direct sale is
// built; keep the constructor, the home screen makes it.
class DirectSaleTab final : public QWidget {
    Q_OBJECT
public:
    explicit DirectSaleTab(const AppContext& ctx, QWidget* parent = nullptr);

private:
    AppContext m_ctx;
};
