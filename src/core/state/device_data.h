#pragma once

#include "core/state/mode_segment.h"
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
// A console whose mode was switched while the owner prices mode changes from
// the switch on has one more key at the end, "modeSegments" (see
// mode_segment.h), written only when it holds a closed stretch; a value that
// does not read, or does not fit the play time, is left out (the session is
// then priced whole) rather than failing the device.
struct DeviceData {
    QString name;
    std::chrono::microseconds elapsedTime{0};
    bool isRunning = false;
    QList<OrderItem> orders;
    QList<ReservationItem> reservations;
    QString notes;
    QString mode = QStringLiteral("single");
    qint64 customerCount = 1;
    // The closed stretches of play in earlier modes, oldest first.
    QList<ModeSegment> modeSegments;

    DeviceData() = default;
    explicit DeviceData(QString deviceName) : name(std::move(deviceName)) {}

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static DeviceData fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const DeviceData&, const DeviceData&) = default;
};
