#include "core/state/order_item.h"

#include "core/state/json_fields.h"

using namespace jsonfields;

nlohmann::ordered_json OrderItem::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["price"] = price;
    j["quantity"] = quantity;
    j["firstOrderTime"] = firstOrderTime.toStdString();
    j["lastOrderTime"] = lastOrderTime.toStdString();
    j["notes"] = notes ? Json(toStd(*notes)) : Json(nullptr);
    return j;
}

OrderItem OrderItem::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "order");
    OrderItem o;
    o.name = requireString(json, "name");
    o.price = requireFloat(json, "price");
    o.quantity = requireInt(json, "quantity");
    o.firstOrderTime = requireDateTime(json, "firstOrderTime");
    o.lastOrderTime = requireDateTime(json, "lastOrderTime");
    if (const Json* n = optional(json, "notes"))
        o.notes = asString(*n, "notes");
    return o;
}
