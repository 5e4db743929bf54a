#include "core/state/prepaid_time.h"

#include "core/preferences/preference_keys.h"
#include "core/state/whole_dinars.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kOpen = u"open"_s;
// Ten days: more paid time than any lounge sells, and far from overflow.
constexpr qint64 kMostSeconds = 10 * 24 * 3600;

std::optional<qint64> wholeNumber(const nlohmann::ordered_json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer())
        return std::nullopt;
    const qint64 v = it->get<qint64>();
    if (v < 0 || v > std::numeric_limits<qint64>::max() / 4)
        return std::nullopt;
    return v;
}

} // namespace

qint64 PrepaidTime::timeLeft(qint64 played) const {
    return std::max<qint64>(0, startSeconds + paidSeconds - played);
}

qint64 PrepaidTime::coveredSeconds(qint64 played) const {
    return std::clamp<qint64>(played - startSeconds, 0, paidSeconds);
}

qint64 PrepaidTime::openPlay(qint64 played) const {
    return openSeconds + std::max<qint64>(0, played - startSeconds - paidSeconds);
}

void PrepaidTime::extend(qint64 played, qint64 seconds, double amount) {
    if (const qint64 over = played - startSeconds - paidSeconds; over > 0) {
        // The overtime is owed as it stands; the paid block is moved so it
        // ends now, and its played part is still the same.
        openSeconds += over;
        startSeconds += over;
    }
    paidSeconds += std::max<qint64>(0, seconds);
    paidAmount += amount;
}

void PrepaidTime::reprice(qint64 played, double oldRate, double newRate, bool whole) {
    if (!(oldRate > 0.0) || !(newRate > 0.0) || oldRate == newRate)
        return;
    const qint64 covered = coveredSeconds(played);
    const qint64 left = timeLeft(played);
    if (left == 0)
        return;
    if (whole) {
        // Everything paid buys time at the new rate; what was played of it
        // already counts against it.
        paidSeconds = std::max(covered, prepaidtime::secondsFor(paidAmount, newRate));
        return;
    }
    const double money = static_cast<double>(left) * oldRate;
    paidSeconds = covered + static_cast<qint64>(std::floor(money / newRate));
}

nlohmann::ordered_json PrepaidTime::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["startSeconds"] = startSeconds;
    j["paidSeconds"] = paidSeconds;
    j["paidAmount"] = paidAmount;
    j["openSeconds"] = openSeconds;
    return j;
}

std::optional<PrepaidTime> PrepaidTime::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto start = wholeNumber(json, "startSeconds");
    const auto paid = wholeNumber(json, "paidSeconds");
    const auto open = wholeNumber(json, "openSeconds");
    auto amount = json.find("paidAmount");
    if (!start || !paid || !open || amount == json.end() || !amount->is_number())
        return std::nullopt;
    const double a = amount->get<double>();
    if (!std::isfinite(a) || a < 0.0)
        return std::nullopt;
    return PrepaidTime{*start, *paid, a, *open};
}

namespace prepaidtime {

qint64 secondsFor(double amount, double hourlyRate) {
    if (!(hourlyRate > 0.0) || !std::isfinite(hourlyRate) || !(amount > 0.0) ||
        !std::isfinite(amount))
        return 0;
    const double seconds = std::floor(amount / hourlyRate * 3600.0);
    return static_cast<qint64>(std::min(seconds, static_cast<double>(kMostSeconds)));
}

double priceFor(qint64 seconds, double hourlyRate) {
    if (seconds <= 0 || !(hourlyRate > 0.0) || !std::isfinite(hourlyRate))
        return 0.0;
    return wholedinars::of(static_cast<double>(seconds) / 3600.0 * hourlyRate);
}

QString mapToText(const QMap<QString, PrepaidTime>& map) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        j[it.key().toStdString()] = it.value().toJson();
    return QString::fromStdString(j.dump());
}

QMap<QString, PrepaidTime> mapFromText(const QString& text) {
    QMap<QString, PrepaidTime> map;
    if (text.isEmpty())
        return map;
    const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return map;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (auto p = PrepaidTime::fromJson(it.value()))
            map.insert(QString::fromStdString(it.key()), *p);
    return map;
}

} // namespace prepaidtime

PrepaidRules PrepaidRules::from(const Preferences& prefs) {
    PrepaidRules r;
    r.openAfterEnd = prefkeys::prepaidAtEnd.read(prefs) == kOpen;
    r.alertLeadMinutes = std::clamp<qint64>(prefkeys::prepaidAlertMinutes.read(prefs), 0, 120);
    return r;
}

bool PrepaidRules::store(Preferences& prefs) const {
    if (openAfterEnd)
        prefkeys::prepaidAtEnd.write(prefs, kOpen);
    else
        prefkeys::prepaidAtEnd.remove(prefs);
    prefkeys::prepaidAlertMinutes.write(prefs, alertLeadMinutes);
    return prefs.commit();
}
