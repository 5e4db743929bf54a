#include "core/common/log.h"

Q_LOGGING_CATEGORY(lcState, "veltra.state")
Q_LOGGING_CATEGORY(lcStorage, "veltra.storage")
Q_LOGGING_CATEGORY(lcBox, "veltra.box")
Q_LOGGING_CATEGORY(lcPrinting, "veltra.printing")
Q_LOGGING_CATEGORY(lcReservations, "veltra.reservations")
Q_LOGGING_CATEGORY(lcAuth, "veltra.auth")
Q_LOGGING_CATEGORY(lcSound, "veltra.sound")
Q_LOGGING_CATEGORY(lcUi, "veltra.ui")
