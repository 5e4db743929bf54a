#include "core/common/log.h"

Q_LOGGING_CATEGORY(lcState, "veltra.state")
Q_LOGGING_CATEGORY(lcStateTrace, "veltra.state.trace", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStorage, "veltra.storage")
Q_LOGGING_CATEGORY(lcPrinting, "veltra.printing")
Q_LOGGING_CATEGORY(lcReservations, "veltra.reservations")
Q_LOGGING_CATEGORY(lcAuth, "veltra.auth")
Q_LOGGING_CATEGORY(lcSound, "veltra.sound")
Q_LOGGING_CATEGORY(lcUi, "veltra.ui")
Q_LOGGING_CATEGORY(lcJournal, "veltra.journal")
// lcBox is defined by the box store library (storage/box/box_log.cpp), which
// builds on its own.
