#pragma once

#include "ui/common/theme.h"

#include <QColor>

// The barista printer's brown, light enough to read on the dark pages and
// dark enough on the light ones (the mid brown it replaces read poorly on
// both).
inline QColor baristaBrown() {
    return Theme::current().dark ? QColor(0xd6, 0xa2, 0x7c) : QColor(0x6d, 0x4c, 0x41);
}
