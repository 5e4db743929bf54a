#pragma once

#include "core/state/lounge_data.h"

#include <chrono>

// Hourly prices and the price of a session. PCs and tables without a price of
// their own use pcPrice; consoles price by play mode and have no fallback.
class PriceBook {
public:
    explicit PriceBook(LoungeData& data) : m_data(data) {}

    double getPcPrice(const QString& name) const;
    double getTablePrice(const QString& name) const;
    // 0 when the device or the mode has no entry.
    double getPs4Price(const QString& name, const QString& mode) const;

    // Whole seconds of elapsed / 3600 x the hourly rate; the rate follows the
    // name's case-sensitive prefix ("Pc", "Arabia", "Table"), 0 for others.
    double calculatePrice(const QString& name, std::chrono::microseconds elapsed,
                          const QString& mode) const;

    void updatePcDevicePrice(const QString& name, double price);
    void updateTablePrice(const QString& name, double price);
    void updatePs4Prices(const QString& name, double single, double multi);

private:
    LoungeData& m_data;
};
