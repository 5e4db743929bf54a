#include "core/state/reservation_item.h"

#include "core/state/json_fields.h"

using namespace jsonfields;

nlohmann::ordered_json ReservationItem::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["price"] = price;
    j["quantity"] = quantity;
    j["reservationTime"] = reservationTime.toStdString();
    j["notes"] = toStd(notes);
    return j;
}

ReservationItem ReservationItem::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "reservation item");
    ReservationItem r;
    r.name = requireString(json, "name");
    r.price = requireFloat(json, "price");
    r.quantity = requireInt(json, "quantity");
    r.reservationTime = requireDateTime(json, "reservationTime");
    r.notes = requireString(json, "notes");
    return r;
}
