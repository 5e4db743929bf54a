#include "core/storage/state_document_reader.h"

#include "core/common/log.h"
#include "core/state/json_fields.h"
#include "core/state/json_format_error.h"
#include "core/storage/box/box.h"
#include "core/storage/stored_json.h"

#include <cmath>

using namespace Qt::StringLiterals;
using jsonfields::requireObject;
using nlohmann::ordered_json;

namespace {

std::string dump(const ordered_json& j) {
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

QString toText(const ordered_json& j) {
    return QString::fromStdString(dump(j));
}

// Any JSON number.
// A number too large for a double reads as infinity: refused, or no save
// could store the state again.
double number(const ordered_json& j, const char* what) {
    if (!j.is_number() || !std::isfinite(j.get<double>()))
        throw JsonFormatError(std::string(what) + " must be a finite number");
    return j.get<double>();
}

// Only a number written with a fraction: 2000.0 reads, 2000 does not.
double floatNumber(const ordered_json& j, const char* what) {
    if (!j.is_number_float() || !std::isfinite(j.get<double>()))
        throw JsonFormatError(std::string(what) + " must be a finite floating-point number");
    return j.get<double>();
}

void requireArray(const ordered_json& j, const char* what) {
    if (!j.is_array())
        throw JsonFormatError(std::string(what) + " must be an array");
}

LoungeData::PriceMap priceMap(const ordered_json& j, const char* what, bool strict) {
    requireObject(j, what);
    LoungeData::PriceMap map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key),
                   strict ? floatNumber(value, what) : number(value, what));
    return map;
}

OrderedMap<QString, LoungeData::PriceMap> consolePriceMap(const ordered_json& j) {
    requireObject(j, "ps4Prices");
    OrderedMap<QString, LoungeData::PriceMap> map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key), priceMap(value, "ps4Prices", false));
    return map;
}

OrderedMap<QString, QStringList> categories(const ordered_json& j) {
    requireObject(j, "customCategories");
    OrderedMap<QString, QStringList> map;
    for (const auto& [key, value] : j.items()) {
        requireArray(value, "customCategories");
        QStringList items;
        for (const auto& item : value)
            items.append(jsonfields::asString(item, "customCategories"));
        map.insert(QString::fromStdString(key), items);
    }
    return map;
}

// A value as text: a string as it is, anything else in its JSON form.
QString anyText(const ordered_json& j) {
    return j.is_string() ? QString::fromStdString(j.get<std::string>()) : toText(j);
}

OrderedMap<QString, QString> textMap(const ordered_json& j, const char* what) {
    requireObject(j, what);
    OrderedMap<QString, QString> map;
    for (const auto& [key, value] : j.items())
        map.insert(QString::fromStdString(key), anyText(value));
    return map;
}

QList<LedgerEntry> entries(const ordered_json& j, const char* what) {
    requireArray(j, what);
    QList<LedgerEntry> list;
    for (const auto& e : j) {
        requireObject(e, what);
        const auto amount = e.find("amount");
        if (amount != e.end() && amount->is_number_float() && !std::isfinite(amount->get<double>()))
            throw JsonFormatError(std::string(what) + ": an amount must be a finite number");
        list.append(LedgerEntry(e));
    }
    return list;
}

OrderedSet<QString> textSet(const ordered_json& j, const char* what) {
    requireArray(j, what);
    OrderedSet<QString> set;
    for (const auto& e : j)
        set.insert(jsonfields::asString(e, what));
    return set;
}

// A box value that holds JSON text.
ordered_json boxJson(const BoxValue& v, const char* key) {
    if (!v.isText())
        throw JsonFormatError(std::string(key) + " must be stored as text");
    return storedjson::parse(v.toText());
}

} // namespace

StateDocumentReader::StateDocumentReader(LoungeData& data, std::function<void()> devicesReplaced)
    : m_data(data), m_devicesReplaced(std::move(devicesReplaced)) {}

void StateDocumentReader::applyDocument(const ordered_json& doc) {
    requireObject(doc, "document");
    LoungeData& d = m_data;
    auto present = [&doc](const char* key) -> const ordered_json* {
        const auto it = doc.find(key);
        return it == doc.end() || it->is_null() ? nullptr : &*it;
    };
    if (const auto* v = present("devices")) {
        d.devices = LoungeData::devicesFromJson(*v);
        m_devicesReplaced();
    }
    d.pcPrice = present("pcPrice") ? number(*present("pcPrice"), "pcPrice") : 1500.0;
    if (const auto* v = present("ps4Prices"))
        d.ps4Prices = consolePriceMap(*v);
    if (const auto* v = present("pcPrices"))
        d.pcPrices = priceMap(*v, "pcPrices", true);
    if (const auto* v = present("tablePrices"))
        d.tablePrices = priceMap(*v, "tablePrices", true);
    if (const auto* v = present("orderPrices"))
        d.orderPrices = priceMap(*v, "orderPrices", false);
    if (const auto* v = present("customCategories"))
        d.customCategories = categories(*v);
    if (const auto* v = present("defaultCategoryNames"))
        d.defaultCategoryNames = textMap(*v, "defaultCategoryNames");
    if (const auto* v = present("todayExpenses"))
        d.todayExpenses = entries(*v, "todayExpenses");
    if (const auto* v = present("manualRevenues"))
        d.manualRevenues = entries(*v, "manualRevenues");
    if (const auto* v = present("debts"))
        d.debts = entries(*v, "debts");
    if (const auto* v = present("completedMonths"))
        d.completedMonths = textSet(*v, "completedMonths");
    if (const auto* v = present("deletedDevices")) {
        d.deletedDevices = textSet(*v, "deletedDevices");
        qCInfo(lcStorage).noquote() << QString(u"✅ تم تحميل الأجهزة المحذوفة: "_s +
                                               d.deletedDevices.values().join(u", "_s));
    }
    auto count = [&](const char* key, qsizetype n, const QString& head, const QString& tail) {
        if (present(key))
            qCInfo(lcStorage).noquote() << QString(head + QString::number(n) + tail);
    };
    count("todayExpenses", d.todayExpenses.size(), u"✅ تم تحميل المصروفات: "_s, u" مصروف"_s);
    count("manualRevenues", d.manualRevenues.size(), u"✅ تم تحميل الإيرادات: "_s, u" إيراد"_s);
    count("completedMonths", d.completedMonths.size(), u"✅ تم تحميل الأشهر المكتملة: "_s,
          u" شهر"_s);
    count("debts", d.debts.size(), u"✅ تم تحميل الديون: "_s, u" دين"_s);
    if (const auto* v = present("isDarkMode")) {
        if (!v->is_boolean())
            throw JsonFormatError("isDarkMode must be a boolean");
        d.isDarkMode = v->get<bool>();
    } else {
        d.isDarkMode = true;
    }
    qCInfo(lcStorage).noquote() << "✅ تم تحميل جميع البيانات من النظام المحسن";
}

void StateDocumentReader::applyBox(const Box& box) {
    LoungeData& d = m_data;
    auto get = [&box](const char* key) -> std::optional<ordered_json> {
        const auto v = box.get(QString::fromLatin1(key));
        if (!v)
            return std::nullopt;
        return boxJson(*v, key);
    };
    if (const auto v = get("devicesData")) {
        d.devices = LoungeData::devicesFromJson(*v);
        m_devicesReplaced();
    }
    if (const auto v = get("pricesData")) {
        requireObject(*v, "pricesData");
        const auto pc = v->find("pcPrice");
        d.pcPrice = pc == v->end() || pc->is_null() ? 1500.0 : number(*pc, "pcPrice");
        if (v->contains("ps4Prices"))
            d.ps4Prices = consolePriceMap(v->at("ps4Prices"));
        if (v->contains("pcPrices"))
            d.pcPrices = priceMap(v->at("pcPrices"), "pcPrices", true);
        if (v->contains("tablePrices"))
            d.tablePrices = priceMap(v->at("tablePrices"), "tablePrices", true);
    }
    if (const auto v = get("orderPricesData")) {
        for (const auto& [key, value] : priceMap(*v, "orderPricesData", false))
            d.orderPrices.insert(key, value);
    }
    if (const auto v = get("customCategoriesData"))
        d.customCategories = categories(*v);
    if (const auto v = get("defaultCategoryNamesData")) {
        for (const auto& [key, value] : textMap(*v, "defaultCategoryNamesData"))
            d.defaultCategoryNames.insert(key, value);
    }
    if (const auto v = get("todayExpensesData"))
        d.todayExpenses = entries(*v, "todayExpensesData");
    if (const auto v = get("manualRevenuesData"))
        d.manualRevenues = entries(*v, "manualRevenuesData");
    if (const auto v = get("completedMonthsData"))
        d.completedMonths = textSet(*v, "completedMonthsData");
    if (const auto v = get("debtsData"))
        d.debts = entries(*v, "debtsData");
    if (const auto v = get("deletedDevicesData")) {
        d.deletedDevices = textSet(*v, "deletedDevicesData");
        qCInfo(lcStorage).noquote() << QString(u"✅ تم تحميل الأجهزة المحذوفة: "_s +
                                               d.deletedDevices.values().join(u", "_s));
    } else {
        qCInfo(lcStorage).noquote() << "=== NO DELETED DEVICES DATA FOUND - STARTING FRESH ===";
        d.deletedDevices.clear();
    }
    if (const auto v = box.get(u"isDarkMode"_s)) {
        if (!v->isBool())
            throw JsonFormatError("isDarkMode must be a boolean");
        d.isDarkMode = v->toBool();
    } else {
        d.isDarkMode = true;
    }
}

void StateDocumentReader::applyPreferencesCopy(const std::optional<QString>& devices,
                                               const std::optional<QString>& prices,
                                               std::optional<bool> darkMode) {
    LoungeData& d = m_data;
    if (devices) {
        d.devices = LoungeData::devicesFromJson(storedjson::parse(*devices));
        m_devicesReplaced();
    }
    if (prices) {
        const ordered_json object = storedjson::parse(*prices);
        requireObject(object, "pricesData_backup");
        const auto pc = object.find("pcPrice");
        d.pcPrice = pc == object.end() ? 1500.0 : floatNumber(*pc, "pcPrice");
        if (object.contains("ps4Prices"))
            d.ps4Prices = consolePriceMap(object.at("ps4Prices"));
        if (object.contains("pcPrices"))
            d.pcPrices = priceMap(object.at("pcPrices"), "pcPrices", true);
        if (object.contains("tablePrices"))
            d.tablePrices = priceMap(object.at("tablePrices"), "tablePrices", true);
    }
    d.isDarkMode = darkMode.value_or(true);
}
