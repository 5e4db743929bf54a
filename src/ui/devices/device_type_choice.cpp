#include "ui/devices/device_type_choice.h"

#include "ui/common/icons.h"

using namespace Qt::StringLiterals;

const std::array<DeviceTypeChoice, 3>& DeviceTypeChoice::all() {
    static const std::array<DeviceTypeChoice, 3> types{{
        {u"PC"_s, u"كمبيوتر"_s, u"Pc "_s, icons::Computer, QColor(0x3b, 0x82, 0xf6)},
        {u"PS4"_s, u"PlayStation 4"_s, u"Arabia "_s, icons::SportsEsports,
         QColor(0x8b, 0x5c, 0xf6)},
        {u"Table"_s, u"طاولة"_s, u"Table "_s, icons::TableRestaurant, QColor(0xf9, 0x73, 0x16)},
    }};
    return types;
}

int DeviceTypeChoice::indexForCard(const QString& name) {
    if (name.startsWith(u"Pc"_s))
        return 0;
    if (name.startsWith(u"Arabia"_s))
        return 1;
    return 2;
}

int DeviceTypeChoice::indexForEdit(const QString& name) {
    if (name.startsWith(u"Pc"_s))
        return 0;
    if (name.startsWith(u"Table"_s))
        return 2;
    return 1;
}
