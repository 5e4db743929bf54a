#include "ui/reservations/reservation_tab.h"

using namespace Qt::StringLiterals;

ReservationTab::ReservationTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx) {
    setObjectName(u"reservationTab"_s);
}
