#include "ui/sessions/direct_sale_tab.h"

using namespace Qt::StringLiterals;

DirectSaleTab::DirectSaleTab(const AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"directSaleTab"_s);
}
