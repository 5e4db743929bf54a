#include "core/reservations/reservation.h"

#include "core/state/json_fields.h"
#include "core/storage/stored_json.h"

#include <algorithm>
#include <chrono>

using namespace jsonfields;
using namespace Qt::StringLiterals;

namespace {

// Far beyond any real booking, and far enough from the time point's limits
// that adding it can never overflow.
constexpr qint64 kMaxMinutes = 1000LL * 366 * 24 * 60;

qint64 indexIn(const Json& obj, const char* key, int count) {
    const Json* v = optional(obj, key);
    if (!v)
        return 0;
    const qint64 index = asInt(*v, key);
    if (index < 0 || index >= count)
        throw JsonFormatError(std::string("\"") + key + "\": index " + std::to_string(index) +
                              " out of range");
    return index;
}

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(toStd(*text)) : Json(nullptr);
}

Json optionalTime(const std::optional<LocalDateTime>& time) {
    return time ? Json(time->toStdString()) : Json(nullptr);
}

std::optional<LocalDateTime> readOptionalTime(const Json& obj, const char* key) {
    if (!optional(obj, key))
        return std::nullopt;
    return requireDateTime(obj, key);
}

} // namespace

QString reservationStatusLabel(ReservationStatus status) {
    switch (status) {
    case ReservationStatus::pending:
        return u"في الانتظار"_s;
    case ReservationStatus::confirmed:
        return u"مؤكد"_s;
    case ReservationStatus::inProgress:
        return u"جاري"_s;
    case ReservationStatus::completed:
        return u"مكتمل"_s;
    case ReservationStatus::cancelled:
        break;
    }
    return u"ملغي"_s;
}

QString deviceCategoryLabel(DeviceCategory category) {
    switch (category) {
    case DeviceCategory::pc:
        return u"PC"_s;
    case DeviceCategory::playstation:
        return u"PlayStation"_s;
    case DeviceCategory::table:
        break;
    }
    return u"Table"_s;
}

LocalDateTime Reservation::endTime() const {
    const qint64 minutes = std::clamp(duration, -kMaxMinutes, kMaxMinutes);
    return time + std::chrono::minutes(minutes);
}

bool Reservation::isOverdue(const LocalDateTime& now) const {
    return endTime() < now && status != ReservationStatus::completed;
}

bool Reservation::isUpcoming(const LocalDateTime& now) const {
    return time > now && status == ReservationStatus::confirmed;
}

nlohmann::ordered_json Reservation::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["phone"] = toStd(phone);
    j["time"] = time.toStdString();
    j["duration"] = duration;
    j["count"] = count;
    j["deviceType"] = static_cast<int>(deviceType);
    j["status"] = static_cast<int>(status);
    j["expectedPrice"] = expectedPrice; // a double: always written with a fraction
    j["notes"] = toStd(notes);
    j["assignedDevice"] = optionalText(assignedDevice);
    j["actualStartTime"] = optionalTime(actualStartTime);
    j["actualEndTime"] = optionalTime(actualEndTime);
    return j;
}

Reservation Reservation::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "reservation");
    Reservation r;
    r.name = requireString(json, "name");
    r.phone = requireString(json, "phone");
    r.time = requireDateTime(json, "time");
    r.duration = requireInt(json, "duration");
    r.count = requireInt(json, "count");
    r.deviceType = static_cast<DeviceCategory>(indexIn(json, "deviceType", kDeviceCategoryCount));
    r.status = static_cast<ReservationStatus>(indexIn(json, "status", kReservationStatusCount));
    if (const Json* price = optional(json, "expectedPrice")) {
        if (!price->is_number())
            throw JsonFormatError("\"expectedPrice\": expected a number");
        r.expectedPrice = price->get<double>();
    }
    if (const Json* notes = optional(json, "notes"))
        r.notes = asString(*notes, "notes");
    if (const Json* device = optional(json, "assignedDevice"))
        r.assignedDevice = asString(*device, "assignedDevice");
    r.actualStartTime = readOptionalTime(json, "actualStartTime");
    r.actualEndTime = readOptionalTime(json, "actualEndTime");
    return r;
}

void sortByTime(QList<Reservation>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Reservation& a, const Reservation& b) { return a.time < b.time; });
}

QString reservationsToJsonText(const QList<Reservation>& list) {
    Json array = Json::array();
    for (const Reservation& r : list)
        array.push_back(r.toJson());
    return QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QList<Reservation> reservationsFromJsonText(const QString& text) {
    const Json array = storedjson::parse(text);
    if (!array.is_array())
        throw JsonFormatError("reservations: expected a JSON array");
    QList<Reservation> list;
    list.reserve(static_cast<qsizetype>(array.size()));
    for (const Json& element : array)
        list.append(Reservation::fromJson(element));
    return list;
}
