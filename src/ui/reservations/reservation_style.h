#pragma once

#include "core/reservations/reservation.h"

#include <QColor>

// How statuses and device kinds look on the reservation screens.
namespace reservationstyle {

// pending orange, confirmed blue, in progress green, completed grey, cancelled red.
QColor statusColor(ReservationStatus status);
// pc a computer, playstation a game controller, table a restaurant table.
char16_t categoryIcon(DeviceCategory category);

// The header's gradient, indigo to pink.
QColor gradientFrom();
QColor gradientTo();
// The notification bar's steel blue.
QColor steelBlue();

} // namespace reservationstyle
