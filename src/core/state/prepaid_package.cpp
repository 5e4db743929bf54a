#include "core/state/prepaid_package.h"

#include "core/state/device_type.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

std::string toStd(const QString& s) {
    return s.toStdString();
}

std::optional<QString> text(const nlohmann::ordered_json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> whole(const nlohmann::ordered_json& o, const char* key, qint64 lo,
                            qint64 hi) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer())
        return std::nullopt;
    const qint64 v = it->get<qint64>();
    if (v < lo || v > hi)
        return std::nullopt;
    return v;
}

} // namespace

bool PrepaidPackage::validFor(const QString& device, const QString& deviceMode,
                              const LocalDateTime& at) const {
    const std::optional<DeviceType> type = deviceTypeOfName(device);
    if (!type || deviceTypePrefix(*type) != kind)
        return false;
    if (!mode.isEmpty() && mode != deviceMode)
        return false;
    const QDateTime when = at.toQDateTime();
    const int hour = when.time().hour();
    int day = when.date().dayOfWeek();
    bool inHours = false;
    if (fromHour < toHour) {
        inHours = hour >= fromHour && hour < toHour;
    } else if (fromHour > toHour) {
        // Past midnight: the small hours belong to the evening before.
        if (hour >= fromHour) {
            inHours = true;
        } else if (hour < toHour) {
            inHours = true;
            day = day == 1 ? 7 : day - 1;
        }
    }
    return inHours && (weekdays.isEmpty() || weekdays.contains(day));
}

nlohmann::ordered_json PrepaidPackage::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["name"] = toStd(name);
    j["kind"] = toStd(kind);
    j["mode"] = toStd(mode);
    j["seconds"] = seconds;
    j["price"] = price;
    j["weekdays"] = nlohmann::ordered_json::array();
    for (int d : weekdays)
        j["weekdays"].push_back(d);
    j["fromHour"] = fromHour;
    j["toHour"] = toHour;
    return j;
}

std::optional<PrepaidPackage> PrepaidPackage::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        return std::nullopt;
    PrepaidPackage p;
    const auto name = text(json, "name");
    const auto kind = text(json, "kind");
    const auto mode = text(json, "mode");
    const auto seconds = whole(json, "seconds", 60, 24 * 3600);
    const auto from = whole(json, "fromHour", 0, 23);
    const auto to = whole(json, "toHour", 0, 24);
    auto price = json.find("price");
    auto days = json.find("weekdays");
    if (!name || name->trimmed().isEmpty() || !kind || !mode || !seconds || !from || !to ||
        price == json.end() || !price->is_number() || days == json.end() || !days->is_array())
        return std::nullopt;
    if (*kind != u"Pc"_s && *kind != u"Arabia"_s && *kind != u"Table"_s)
        return std::nullopt;
    p.price = price->get<double>();
    if (!std::isfinite(p.price) || p.price < 0.0 || p.price != std::trunc(p.price) ||
        p.price > 1e9 || *from == *to)
        return std::nullopt;
    for (const auto& d : *days) {
        if (!d.is_number_integer() || d.get<int>() < 1 || d.get<int>() > 7)
            return std::nullopt;
        p.weekdays.append(d.get<int>());
    }
    p.name = name->trimmed();
    p.kind = *kind;
    p.mode = *mode;
    p.seconds = *seconds;
    p.fromHour = int(*from);
    p.toHour = int(*to);
    return p;
}

namespace prepaidpackages {

QString toText(const QList<PrepaidPackage>& packages) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const PrepaidPackage& p : packages)
        a.push_back(p.toJson());
    return QString::fromStdString(a.dump());
}

QList<PrepaidPackage> fromText(const QString& text) {
    QList<PrepaidPackage> list;
    if (text.isEmpty())
        return list;
    const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!json.is_array())
        return list;
    for (const auto& o : json)
        if (auto p = PrepaidPackage::fromJson(o))
            list.append(*p);
    return list;
}

QList<PrepaidPackage> validFor(const QList<PrepaidPackage>& packages, const QString& device,
                               const QString& mode, const LocalDateTime& at) {
    QList<PrepaidPackage> valid;
    for (const PrepaidPackage& p : packages)
        if (p.validFor(device, mode, at))
            valid.append(p);
    return valid;
}

} // namespace prepaidpackages
