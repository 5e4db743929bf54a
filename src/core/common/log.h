#pragma once

#include <QLoggingCategory>

// One logging category per subsystem; log texts are written as they stand.
Q_DECLARE_LOGGING_CATEGORY(lcState)
// Lines written on every redraw (device lists, price lookups): off unless a
// rule turns them on, e.g. QT_LOGGING_RULES="veltra.state.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStateTrace)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcBox)
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)
Q_DECLARE_LOGGING_CATEGORY(lcReservations)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcSound)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcJournal)
