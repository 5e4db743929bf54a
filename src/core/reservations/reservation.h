#pragma once

#include "core/common/local_date_time.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// State of a booking, stored by its index.
enum class ReservationStatus {
    pending = 0,
    confirmed = 1,
    inProgress = 2,
    completed = 3,
    cancelled = 4
};
inline constexpr int kReservationStatusCount = 5;

// The device kind a booking is for, stored by its index. Not DeviceType: a
// booking is never tied to a registered device.
enum class DeviceCategory { pc = 0, playstation = 1, table = 2 };
inline constexpr int kDeviceCategoryCount = 3;

// Arabic label of a status ("في الانتظار", "مؤكد", ...) and the label of a
// device kind ("PC", "PlayStation", "Table").
QString reservationStatusLabel(ReservationStatus status);
QString deviceCategoryLabel(DeviceCategory category);

// A phone booking of a device kind. A value: an edit replaces the whole record.
//
// JSON, keys in this order: "name", "phone", "time" (local ISO text), "duration"
// (minutes), "count", "deviceType" and "status" (indexes), "expectedPrice"
// (always with a fraction, 0.0), "notes", then "assignedDevice",
// "actualStartTime", "actualEndTime" (null when absent).
struct Reservation {
    QString name;
    QString phone;
    LocalDateTime time;
    qint64 duration = 0; // minutes; 0 and negative values can occur
    qint64 count = 0;
    DeviceCategory deviceType = DeviceCategory::pc;
    ReservationStatus status = ReservationStatus::pending;
    double expectedPrice = 0.0;
    QString notes;
    std::optional<QString> assignedDevice;
    std::optional<LocalDateTime> actualStartTime;
    std::optional<LocalDateTime> actualEndTime;

    LocalDateTime endTime() const;
    // Ended strictly before now and not completed (cancelled ones included).
    bool isOverdue(const LocalDateTime& now = LocalDateTime::now()) const;
    // Starts strictly after now and confirmed.
    bool isUpcoming(const LocalDateTime& now = LocalDateTime::now()) const;

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError on a missing required key, a value of another
    // kind, an unreadable date-time or an index out of range.
    static Reservation fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const Reservation&, const Reservation&) = default;
};

// Sorts by start time, earliest first.
void sortByTime(QList<Reservation>& list);

// The whole list as the stored JSON array text, and back. fromJsonText
// throws JsonFormatError (or nlohmann's parse error) when any part fails.
QString reservationsToJsonText(const QList<Reservation>& list);
QList<Reservation> reservationsFromJsonText(const QString& text);
