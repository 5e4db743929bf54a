#include "core/state/lounge_data.h"

#include "core/state/json_format_error.h"

using namespace Qt::StringLiterals;

OrderedMap<QString, LoungeData::PriceMap> LoungeData::initialPs4Prices() {
    OrderedMap<QString, PriceMap> prices;
    for (int i = 1; i <= 8; ++i) {
        const bool premium = i >= 3 && i <= 5;
        prices.insert(u"Arabia "_s + QString::number(i),
                      premium ? consolePrices(3000.0, 4000.0) : consolePrices(2000.0, 3000.0));
    }
    return prices;
}

LoungeData::PriceMap LoungeData::consolePrices(double single, double multi) {
    PriceMap m;
    m.insert(u"single"_s, single);
    m.insert(u"multi"_s, multi);
    return m;
}

nlohmann::ordered_json LoungeData::devicesJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [name, device] : devices)
        j[name.toStdString()] = device.toJson();
    return j;
}

OrderedMap<QString, DeviceData> LoungeData::devicesFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw JsonFormatError("devices: expected an object");
    OrderedMap<QString, DeviceData> out;
    for (const auto& [key, value] : json.items())
        out.insert(QString::fromStdString(key), DeviceData::fromJson(value));
    return out;
}
