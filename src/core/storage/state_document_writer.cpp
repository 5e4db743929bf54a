#include "core/storage/state_document_writer.h"

using nlohmann::ordered_json;

namespace {

std::string dump(const ordered_json& j) {
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string key(const QString& name) {
    return dump(ordered_json(name.toStdString()));
}

ordered_json priceJson(const LoungeData::PriceMap& map) {
    ordered_json j = ordered_json::object();
    for (const auto& [k, v] : map)
        j[k.toStdString()] = v;
    return j;
}

ordered_json textArray(const QList<QString>& list) {
    ordered_json j = ordered_json::array();
    for (const QString& s : list)
        j.push_back(s.toStdString());
    return j;
}

} // namespace

const StateDocumentWriter::Parts& StateDocumentWriter::update(const LoungeData& d) {
    updateDevices(d.devices);
    m_parts.pcPrice = dump(ordered_json(d.pcPrice));
    ordered_json ps4 = ordered_json::object();
    for (const auto& [name, modes] : d.ps4Prices)
        ps4[name.toStdString()] = priceJson(modes);
    m_parts.ps4Prices = dump(ps4);
    m_parts.pcPrices = dump(priceJson(d.pcPrices));
    m_parts.tablePrices = dump(priceJson(d.tablePrices));
    m_parts.orderPrices = dump(priceJson(d.orderPrices));
    ordered_json categories = ordered_json::object();
    for (const auto& [name, items] : d.customCategories)
        categories[name.toStdString()] = textArray(items);
    m_parts.customCategories = dump(categories);
    ordered_json names = ordered_json::object();
    for (const auto& [k, v] : d.defaultCategoryNames)
        names[k.toStdString()] = v.toStdString();
    m_parts.defaultCategoryNames = dump(names);
    updateList(d.todayExpenses, m_expenses, m_parts.todayExpenses);
    updateList(d.manualRevenues, m_revenues, m_parts.manualRevenues);
    updateList(d.debts, m_debts, m_parts.debts);
    m_parts.completedMonths = dump(textArray(d.completedMonths.values()));
    m_parts.deletedDevices = dump(textArray(d.deletedDevices.values()));
    m_parts.isDarkMode = d.isDarkMode ? "true" : "false";
    return m_parts;
}

void StateDocumentWriter::updateDevices(const OrderedMap<QString, DeviceData>& devices) {
    QHash<QString, CachedDevice> next;
    next.reserve(devices.size());
    std::string out = "{";
    bool first = true;
    for (const auto& [name, device] : devices) {
        auto it = m_devices.find(name);
        CachedDevice cached;
        if (it != m_devices.end() && it->device == device) {
            cached = std::move(*it);
        } else {
            cached.device = device;
            cached.text = key(name) + ':' + dump(device.toJson());
        }
        if (!first)
            out += ',';
        first = false;
        out += cached.text;
        next.insert(name, std::move(cached));
    }
    out += '}';
    m_devices = std::move(next);
    m_parts.devices = std::move(out);
}

void StateDocumentWriter::updateList(const QList<LedgerEntry>& list, CachedList& cache,
                                     std::string& out) {
    const bool same =
        !out.empty() && list.size() == cache.entries.size() &&
        std::equal(list.begin(), list.end(), cache.entries.begin(),
                   [](const LedgerEntry& a, const LedgerEntry& b) { return a.isSameEntry(b); });
    if (same)
        return;
    std::unordered_map<const void*, std::string> texts;
    texts.reserve(static_cast<size_t>(list.size()));
    std::string text = "[";
    bool first = true;
    for (const LedgerEntry& e : list) {
        const void* id = &e.json();
        auto it = cache.texts.find(id);
        std::string entryText = it != cache.texts.end() ? std::move(it->second) : dump(e.json());
        if (!first)
            text += ',';
        first = false;
        text += entryText;
        texts.emplace(id, std::move(entryText));
    }
    text += ']';
    // The list copy keeps the entries alive, so their addresses stay theirs.
    cache.entries = list;
    cache.texts = std::move(texts);
    out = std::move(text);
}

std::string StateDocumentWriter::wholeStateDocument(const LocalDateTime& saveTime) const {
    const Parts& p = m_parts;
    std::string s;
    s.reserve(p.devices.size() + p.todayExpenses.size() + p.manualRevenues.size() + p.debts.size() +
              4096);
    s += "{\"devices\":" + p.devices;
    s += ",\"pcPrice\":" + p.pcPrice;
    s += ",\"ps4Prices\":" + p.ps4Prices;
    s += ",\"pcPrices\":" + p.pcPrices;
    s += ",\"tablePrices\":" + p.tablePrices;
    s += ",\"orderPrices\":" + p.orderPrices;
    s += ",\"customCategories\":" + p.customCategories;
    s += ",\"defaultCategoryNames\":" + p.defaultCategoryNames;
    s += ",\"todayExpenses\":" + p.todayExpenses;
    s += ",\"manualRevenues\":" + p.manualRevenues;
    s += ",\"completedMonths\":" + p.completedMonths;
    s += ",\"debts\":" + p.debts;
    s += ",\"deletedDevices\":" + p.deletedDevices;
    s += ",\"isDarkMode\":" + p.isDarkMode;
    s += ",\"lastSaveTime\":" + dump(ordered_json(saveTime.toStdString()));
    s += '}';
    return s;
}

std::string StateDocumentWriter::emergencyDocument(const LocalDateTime& saveTime) const {
    const Parts& p = m_parts;
    std::string s;
    s.reserve(p.devices.size() + p.todayExpenses.size() + p.manualRevenues.size() + p.debts.size() +
              4096);
    s += "{\"devices\":" + p.devices;
    s += ",\"deletedDevices\":" + p.deletedDevices;
    s += ",\"pcPrice\":" + p.pcPrice;
    s += ",\"ps4Prices\":" + p.ps4Prices;
    s += ",\"pcPrices\":" + p.pcPrices;
    s += ",\"tablePrices\":" + p.tablePrices;
    s += ",\"orderPrices\":" + p.orderPrices;
    s += ",\"customCategories\":" + p.customCategories;
    s += ",\"defaultCategoryNames\":" + p.defaultCategoryNames;
    s += ",\"todayExpenses\":" + p.todayExpenses;
    s += ",\"manualRevenues\":" + p.manualRevenues;
    s += ",\"completedMonths\":" + p.completedMonths;
    s += ",\"debts\":" + p.debts;
    s += ",\"isDarkMode\":" + p.isDarkMode;
    s += ",\"emergencySave\":true,\"saveTime\":" + dump(ordered_json(saveTime.toStdString()));
    s += ",\"dataIntegrity\":\"complete_backup\"}";
    return s;
}

std::string StateDocumentWriter::pricesObject() const {
    return "{\"pcPrice\":" + m_parts.pcPrice + ",\"ps4Prices\":" + m_parts.ps4Prices +
           ",\"pcPrices\":" + m_parts.pcPrices + ",\"tablePrices\":" + m_parts.tablePrices + '}';
}
