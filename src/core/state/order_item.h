#pragma once

#include "core/common/local_date_time.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// One line of food or drink ordered on a device (or on the walk-in sale).
// JSON: {"name", "price" (always a float, 2000.0), "quantity", "firstOrderTime",
// "lastOrderTime", "notes" (string or null)} in that order.
struct OrderItem {
    QString name;
    double price = 0.0;
    qint64 quantity = 0;
    LocalDateTime firstOrderTime;
    LocalDateTime lastOrderTime;
    std::optional<QString> notes;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static OrderItem fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const OrderItem&, const OrderItem&) = default;
};
