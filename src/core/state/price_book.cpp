#include "core/state/price_book.h"

#include "core/common/log.h"
#include "core/common/number_text.h"
#include "core/state/whole_dinars.h"

#include <QDebug>

using namespace Qt::StringLiterals;

double PriceBook::getPcPrice(const QString& name) const {
    return m_data.pcPrices.value(name, m_data.pcPrice);
}

double PriceBook::getTablePrice(const QString& name) const {
    return m_data.tablePrices.value(name, m_data.pcPrice);
}

double PriceBook::getPs4Price(const QString& name, const QString& mode) const {
    const LoungeData::PriceMap* modes = m_data.ps4Prices.find(name);
    return modes ? modes->value(mode, 0.0) : 0.0;
}

double PriceBook::calculatePrice(const QString& name, std::chrono::microseconds elapsed,
                                 const QString& mode) const {
    double rate = 0.0;
    if (name.startsWith(u"Pc"_s)) {
        rate = getPcPrice(name);
    } else if (name.startsWith(u"Arabia"_s)) {
        rate = getPs4Price(name, mode);
        qCDebug(lcStateTrace).noquote() << QString(u"calculatePrice for "_s + name + u": mode="_s +
                                                   mode + u", rate="_s + shortestNumberText(rate));
    } else if (name.startsWith(u"Table"_s)) {
        rate = getTablePrice(name);
    }
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return static_cast<double>(secs) / 3600.0 * rate;
}

bool PriceBook::pricedByMode(const QString& name) {
    return name.startsWith(u"Arabia"_s);
}

namespace {

// Closed stretches that price this session; none when it is priced whole.
bool hasStretches(const QString& name, const DeviceData& device) {
    return !device.modeSegments.isEmpty() && PriceBook::pricedByMode(name) &&
           modesegments::fits(device.modeSegments, modesegments::playedSeconds(device));
}

// Calls take(mode, seconds) for each closed stretch, oldest first, then for
// the open one: the rest of the play, in the current mode (possibly none),
// with what the billing step rounds up.
template <typename Take>
void eachStretch(const DeviceData& device, const BillingStep& billing, Take take) {
    qint64 closed = 0;
    for (const ModeSegment& s : device.modeSegments) {
        take(s.mode, s.seconds);
        closed += s.seconds;
    }
    const qint64 played = modesegments::playedSeconds(device);
    take(device.mode, played - closed + (billing.billedSeconds(played) - played));
}

} // namespace

double PriceBook::sessionPrice(const QString& name, const DeviceData& device) const {
    // Per second the price has fractions; the bill charges whole dinars.
    const qint64 played = modesegments::playedSeconds(device);
    if (!hasStretches(name, device))
        return m_billing.atLeastMinimum(
            wholedinars::of(calculatePrice(
                name, std::chrono::seconds(m_billing.billedSeconds(played)), device.mode)),
            played);
    double price = 0.0;
    eachStretch(device, m_billing, [&](const QString& mode, qint64 seconds) {
        price += calculatePrice(name, std::chrono::seconds(seconds), mode);
    });
    return m_billing.atLeastMinimum(wholedinars::of(price), played);
}

QList<PricedSegment> PriceBook::sessionSegments(const QString& name,
                                                const DeviceData& device) const {
    if (!hasStretches(name, device))
        return {};
    QList<PricedSegment> out;
    out.reserve(device.modeSegments.size() + 1);
    QList<double> exact;
    double sum = 0.0;
    // Right after a switch the new mode has no play yet: nothing to show.
    eachStretch(device, m_billing, [&](const QString& mode, qint64 seconds) {
        const double price = calculatePrice(name, std::chrono::seconds(seconds), mode);
        sum += price;
        if (seconds > 0) {
            out.append({mode, seconds, price});
            exact.append(price);
        }
    });
    // A minimum above the play's price is charged on the last stretch.
    const double total = sessionPrice(name, device);
    if (!exact.isEmpty() && total > wholedinars::of(sum))
        exact.last() += total - wholedinars::of(sum);
    // The stretches' whole dinars add up to the session's whole price.
    const QList<double> whole = wholedinars::split(exact, total);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].price = whole.at(i);
    return out;
}

void PriceBook::updatePcDevicePrice(const QString& name, double price) {
    m_data.pcPrices.insert(name, price);
}

void PriceBook::updateTablePrice(const QString& name, double price) {
    m_data.tablePrices.insert(name, price);
}

void PriceBook::updatePs4Prices(const QString& name, double single, double multi) {
    LoungeData::PriceMap& modes = m_data.ps4Prices[name];
    modes.insert(u"single"_s, single);
    modes.insert(u"multi"_s, multi);
}
