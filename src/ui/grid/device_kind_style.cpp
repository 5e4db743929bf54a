/*
 * Keeps one constant record of look and listing data per device kind and hands out the one for a
 * type. The records are function-local statics, built together on the first call to of(), so
 * callers may hold the returned reference for as long as the program runs.
 */
#include "ui/grid/device_kind_style.h"

#include "ui/common/icons.h"

using namespace Qt::StringLiterals;

namespace {

// Numbers from 1 up to and including count: "Table" with 6 gives "Table 1" to "Table 6", and a
// count of 0 gives an empty list.
QStringList numbered(const QString& prefix, int count) {
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QString(prefix + u' ' + QString::number(i));
    return names;
}

} // namespace

const DeviceKindStyle& DeviceKindStyle::of(DeviceType type) {
    static const DeviceKindStyle pc{DeviceType::Pc,           u"PC"_s,
                                    u"Gaming PCs"_s,          u":/assets/pc.png"_s,
                                    icons::Computer,          QColor(0x63, 0x66, 0xf1),
                                    QColor(0x8b, 0x5c, 0xf6), numbered(u"Pc"_s, 16)};
    static const DeviceKindStyle arabia{DeviceType::Arabia,       u"PS4"_s,
                                        u"PlayStation Arena"_s,   u":/assets/arabia.png"_s,
                                        icons::Gamepad,           QColor(0xec, 0x48, 0x99),
                                        QColor(0xf5, 0x9e, 0x0b), numbered(u"Arabia"_s, 8)};
    static const DeviceKindStyle table{DeviceType::Table,        u"Table"_s,
                                       u"Gaming Tables"_s,       u":/assets/table.png"_s,
                                       icons::TableRestaurant,   QColor(0x10, 0xb9, 0x81),
                                       QColor(0x06, 0xb6, 0xd4), numbered(u"Table"_s, 6)};
    // Table leaves the switch by break, so the return below it also covers a value outside the
    // listed cases.
    switch (type) {
    case DeviceType::Pc:
        return pc;
    case DeviceType::Arabia:
        return arabia;
    case DeviceType::Table:
        break;
    }
    return table;
}
