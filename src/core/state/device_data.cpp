#include "core/state/device_data.h"

#include "core/common/log.h"
#include "core/state/json_fields.h"

#include <QDebug>

#include <limits>

using namespace jsonfields;
using namespace std::chrono;
using namespace Qt::StringLiterals;

nlohmann::ordered_json DeviceData::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["elapsedTime"] = static_cast<std::int64_t>(duration_cast<seconds>(elapsedTime).count());
    j["isRunning"] = isRunning;
    Json o = Json::array();
    for (const OrderItem& item : orders)
        o.push_back(item.toJson());
    j["orders"] = std::move(o);
    Json r = Json::array();
    for (const ReservationItem& item : reservations)
        r.push_back(item.toJson());
    j["reservations"] = std::move(r);
    j["notes"] = toStd(notes);
    j["mode"] = toStd(mode);
    j["customerCount"] = customerCount;
    if (!modeSegments.isEmpty())
        j["modeSegments"] = modesegments::toJson(modeSegments);
    return j;
}

DeviceData DeviceData::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "device");
    DeviceData d(requireString(json, "name"));
    const qint64 secs = requireInt(json, "elapsedTime");
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000;
    if (secs > limit || secs < -limit)
        throw JsonFormatError("\"elapsedTime\": out of range");
    d.elapsedTime = seconds{secs};
    const Json& running = require(json, "isRunning");
    if (!running.is_boolean())
        throw JsonFormatError("\"isRunning\": expected a boolean");
    d.isRunning = running.get<bool>();
    const Json& orders = require(json, "orders");
    if (!orders.is_array())
        throw JsonFormatError("\"orders\": expected an array");
    for (const Json& o : orders)
        d.orders.append(OrderItem::fromJson(o));
    if (const Json* res = optional(json, "reservations")) {
        if (!res->is_array())
            throw JsonFormatError("\"reservations\": expected an array");
        for (const Json& r : *res)
            d.reservations.append(ReservationItem::fromJson(r));
    }
    if (const Json* n = optional(json, "notes"))
        d.notes = asString(*n, "notes");
    if (const Json* m = optional(json, "mode"))
        d.mode = asString(*m, "mode");
    if (const Json* c = optional(json, "customerCount"))
        d.customerCount = asInt(*c, "customerCount");
    if (const Json* segments = optional(json, "modeSegments")) {
        // Only the split of the play between modes is lost: the session
        // stays, priced whole at its mode.
        if (auto closed = modesegments::fromJson(*segments, secs))
            d.modeSegments = std::move(*closed);
        else
            qCWarning(lcState).noquote()
                << QString(u"⚠️ modeSegments of "_s + d.name +
                           u" unreadable or longer than its play; the session is priced whole"_s);
    }
    return d;
}
