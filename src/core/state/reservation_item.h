#pragma once

#include "core/common/local_date_time.h"

#include <QString>
#include <nlohmann/json.hpp>

// An item line of a device's reservation list. Only stored data creates these.
// JSON: {"name", "price" (float), "quantity", "reservationTime", "notes"}; all
// five are required.
struct ReservationItem {
    QString name;
    double price = 0.0;
    qint64 quantity = 0;
    LocalDateTime reservationTime;
    QString notes;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static ReservationItem fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const ReservationItem&, const ReservationItem&) = default;
};
