#pragma once

#include "core/state/device_type.h"

#include <QColor>
#include <QString>
#include <QStringList>

// How each kind of device looks and is listed on its grid page.
struct DeviceKindStyle {
    DeviceType type;
    QString listKind;  // the kind text getDevicesByType takes
    QString title;     // "Gaming PCs", ...
    QString picture;   // packaged card picture
    char16_t icon;     // Material icon
    QColor accentFrom; // accent gradient
    QColor accentTo;
    QStringList fallbackNames; // Pc 1 ... Pc 16, ...

    static const DeviceKindStyle& of(DeviceType type);
};
