#pragma once

#include <QtGlobal>

// Milliseconds of a clock that stands still while the computer sleeps or
// hibernates, so a session left running over a suspended night is not
// billed for the night. Only differences between two readings mean anything.
namespace awakeclock {

qint64 nowMs();

} // namespace awakeclock
