#pragma once

#include "core/common/local_date_time.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// A package the owner sells: a time at a price on one device kind ("Pc",
// "Arabia", "Table"), for a console in one play mode, valid on chosen
// weekdays and hours ("3 ساعات بـ 4,000", afternoons on weekdays). A package
// sold is time paid up front at its price.
struct PrepaidPackage {
    QString name;
    QString kind;
    QString mode; // consoles: "single" or "multi"; empty for other kinds
    qint64 seconds = 0;
    double price = 0.0; // whole dinars
    // Qt's day numbers, Monday 1 to Sunday 7; empty: every day.
    QList<int> weekdays;
    // Valid from fromHour:00 up to toHour:00 (toHour 24: midnight); a window
    // past midnight (20 to 2) runs into the next day.
    int fromHour = 0;
    int toHour = 24;

    // Sold on that device in that mode at that time.
    bool validFor(const QString& device, const QString& deviceMode, const LocalDateTime& at) const;

    nlohmann::ordered_json toJson() const;
    // nullopt for anything that is not a sellable package.
    static std::optional<PrepaidPackage> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const PrepaidPackage&, const PrepaidPackage&) = default;
};

namespace prepaidpackages {

// The owner's packages as kept in the preferences (prefkeys::prepaidPackages):
// a JSON array of PrepaidPackage objects; one that does not read is left out.
QString toText(const QList<PrepaidPackage>& packages);
QList<PrepaidPackage> fromText(const QString& text);
QList<PrepaidPackage> validFor(const QList<PrepaidPackage>& packages, const QString& device,
                               const QString& mode, const LocalDateTime& at);

} // namespace prepaidpackages
