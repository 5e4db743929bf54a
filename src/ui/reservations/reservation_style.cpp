#include "ui/reservations/reservation_style.h"

#include "ui/common/icons.h"
#include "ui/common/theme.h"

namespace reservationstyle {

QColor statusColor(ReservationStatus status) {
    switch (status) {
    case ReservationStatus::pending:
        return QColor(0xf9, 0x73, 0x16);
    case ReservationStatus::confirmed:
        return Theme::info();
    case ReservationStatus::inProgress:
        return Theme::success();
    case ReservationStatus::completed:
        return QColor(0x9c, 0xa3, 0xaf);
    case ReservationStatus::cancelled:
        break;
    }
    return Theme::danger();
}

char16_t categoryIcon(DeviceCategory category) {
    switch (category) {
    case DeviceCategory::pc:
        return icons::Computer;
    case DeviceCategory::playstation:
        return icons::SportsEsports;
    case DeviceCategory::table:
        break;
    }
    return icons::TableRestaurant;
}

QColor gradientFrom() {
    return QColor(0x63, 0x66, 0xf1);
}

QColor gradientTo() {
    return QColor(0xec, 0x48, 0x99);
}

QColor steelBlue() {
    return QColor(0x46, 0x82, 0xb4);
}

} // namespace reservationstyle
