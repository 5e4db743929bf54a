#pragma once

#include <QColor>
#include <QString>

#include <array>

// The three kinds of device the management screen adds, in the order it
// lists them everywhere: the key the registry takes, the label, the name
// prefix (ending in one blank), the icon and the colour.
struct DeviceTypeChoice {
    QString key;
    QString label;
    QString prefix;
    char16_t glyph;
    QColor color;

    static const std::array<DeviceTypeChoice, 3>& all();
    // Index into all() of a device name on a device card: "Pc…" a PC,
    // "Arabia…" a console, anything else a table (case-sensitive).
    static int indexForCard(const QString& name);
    // The same in edit mode, where the prefix is kept: "Pc…" a PC, "Table…"
    // a table, anything else a console.
    static int indexForEdit(const QString& name);
};
