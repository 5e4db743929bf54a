#pragma once

#include "core/state/billing_step.h"
#include "core/state/lounge_data.h"
#include "core/state/mode_segment.h"

#include <chrono>

// Hourly prices and the price of a session. PCs and tables without a price of
// their own use pcPrice; consoles price by play mode and have no fallback.
class PriceBook {
public:
    explicit PriceBook(LoungeData& data) : m_data(data) {}

    // The owner's billing step and minimum, applied by sessionPrice and
    // sessionSegments (the time rounded up is play in the current mode).
    void setBilling(const BillingStep& billing) { m_billing = billing; }
    const BillingStep& billing() const { return m_billing; }

    double getPcPrice(const QString& name) const;
    double getTablePrice(const QString& name) const;
    // 0 when the device or the mode has no entry.
    double getPs4Price(const QString& name, const QString& mode) const;

    // Whole seconds of elapsed / 3600 x the hourly rate; the rate follows the
    // name's case-sensitive prefix ("Pc", "Arabia", "Table"), 0 for others.
    double calculatePrice(const QString& name, std::chrono::microseconds elapsed,
                          const QString& mode) const;

    // Whether the name's rate follows its play mode: a console ("Arabia",
    // as calculatePrice tells it).
    static bool pricedByMode(const QString& name);

    // The play price of the device's session, the one figure every screen,
    // bill and journal entry charges: calculatePrice of its whole play at its
    // mode, or, for a console with closed stretches (mode_segment.h), each
    // stretch by calculatePrice at its own mode, the open one at the current
    // mode, added up oldest first, then cut to whole dinars (what the bill
    // charges). Allocates nothing: the grid calls it for
    // every busy card each second.
    double sessionPrice(const QString& name, const DeviceData& device) const;
    // The stretches with their whole-dinar prices, oldest first, which add up
    // to sessionPrice (the dinars the cut dropped go to the stretches that
    // lost most); empty when the session is priced whole. The
    // open stretch is left out while it holds no play.
    QList<PricedSegment> sessionSegments(const QString& name, const DeviceData& device) const;

    void updatePcDevicePrice(const QString& name, double price);
    void updateTablePrice(const QString& name, double price);
    void updatePs4Prices(const QString& name, double single, double multi);

private:
    LoungeData& m_data;
    BillingStep m_billing;
};
