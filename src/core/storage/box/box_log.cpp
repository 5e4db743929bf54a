#include "core/common/log.h"

// Defined here rather than with the other categories so that the box store
// library links on its own (inspection tool, fuzz target).
Q_LOGGING_CATEGORY(lcBox, "veltra.box")
