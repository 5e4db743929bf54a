#pragma once

#include "core/state/order_item.h"
#include "core/state/reservation_item.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <chrono>

// The whole play session of one device, stored under its name.
// JSON: {"name", "elapsedTime" (whole seconds, truncated), "isRunning",
// "orders", "reservations", "notes", "mode", "customerCount"} in that order.
// The reader requires the first four; the others may be missing or null.
struct DeviceData {
    QString name;
    std::chrono::microseconds elapsedTime{0};
    bool isRunning = false;
    QList<OrderItem> orders;
    QList<ReservationItem> reservations;
    QString notes;
    QString mode = QStringLiteral("single");
    qint64 customerCount = 1;

    DeviceData() = default;
    explicit DeviceData(QString deviceName) : name(std::move(deviceName)) {}

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static DeviceData fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const DeviceData&, const DeviceData&) = default;
};
