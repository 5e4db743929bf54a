/*
 * Turns the lounge's data into JSON text, part by part, and joins the parts into whole documents.
 * update() must succeed first: it fills the parts that the document methods then only concatenate.
 * Devices and ledger entries keep their texts from one update to the next, so a save dumps again
 * only what changed, while the smaller parts are made anew each time.
 */
#include "core/storage/state_document_writer.h"

#include "core/storage/json_text.h"

#include <optional>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

std::string dump(const ordered_json& j) {
    return jsontext::dump(j);
}

// Goes through the JSON dump so that quotes, backslashes and control characters in a name are
// escaped: a"b becomes "a\"b".
std::string key(const QString& name) {
    return dump(ordered_json(name.toStdString()));
}

ordered_json priceJson(const LoungeData::PriceMap& map) {
    // Set as an object at once: a default JSON value is null, so an empty map would be written as
    // null instead of {}.
    ordered_json j = ordered_json::object();
    for (const auto& [k, v] : map)
        j[k.toStdString()] = v;
    return j;
}

ordered_json textArray(const QList<QString>& list) {
    // An array from the start for the same reason: an empty list must give [] and not null.
    ordered_json j = ordered_json::array();
    for (const QString& s : list)
        j.push_back(s.toStdString());
    return j;
}

// Every text made here is checked to be JSON the readers can parse: a part
// that is not is never handed to a layer, whatever made it so.
std::string checked(std::string text, const char* part) {
    // accept() only parses and answers yes or no; it throws nothing itself, so the error can name
    // the part.
    if (!ordered_json::accept(text))
        throw std::runtime_error(std::string("the writer made invalid JSON for ") + part);
    return text;
}

// The same for one member or element made for a list whose other members
// were checked when they were made: joined with commas inside the brackets
// they stay JSON, so the whole list need not be read again on every save.
std::string checkedItem(std::string text, char open, char close, const char* part) {
    // A member such as "x":{} is not JSON by itself, but {"x":{}} is, so the brackets are added
    // for the test only. The text is returned without them, ready to be joined.
    std::string wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped += open;
    wrapped += text;
    wrapped += close;
    if (!ordered_json::accept(wrapped))
        throw std::runtime_error(std::string("the writer made invalid JSON for ") + part);
    return text;
}

} // namespace

// Works in two stages: all texts and new caches are built in locals, then moved into the members.
// The returned reference is to m_parts, so the next successful update changes what it shows.
const StateDocumentWriter::Parts& StateDocumentWriter::update(const LoungeData& d) {
    // Everything is made first and kept only when all of it could be made:
    // a refused value leaves the texts of the last good save in place.
    QHash<QString, CachedDevice> devices;
    std::string devicesText = devicesPart(d.devices, devices);
    Parts next;
    next.pcPrice = jsontext::number(d.pcPrice, "pcPrice");
    ordered_json ps4 = ordered_json::object();
    for (const auto& [name, modes] : d.ps4Prices)
        ps4[name.toStdString()] = priceJson(modes);
    next.ps4Prices = checked(dump(ps4), "ps4Prices");
    next.pcPrices = checked(dump(priceJson(d.pcPrices)), "pcPrices");
    next.tablePrices = checked(dump(priceJson(d.tablePrices)), "tablePrices");
    next.orderPrices = checked(dump(priceJson(d.orderPrices)), "orderPrices");
    ordered_json categories = ordered_json::object();
    for (const auto& [name, items] : d.customCategories)
        categories[name.toStdString()] = textArray(items);
    next.customCategories = checked(dump(categories), "customCategories");
    ordered_json names = ordered_json::object();
    for (const auto& [k, v] : d.defaultCategoryNames)
        names[k.toStdString()] = v.toStdString();
    next.defaultCategoryNames = checked(dump(names), "defaultCategoryNames");
    CachedList expenses;
    CachedList revenues;
    CachedList debts;
    // None means the list is unchanged and its present text still holds; the new cache then stays
    // empty and must not be kept.
    std::optional<std::string> expensesText =
        listPart(d.todayExpenses, m_expenses, m_parts.todayExpenses, expenses);
    std::optional<std::string> revenuesText =
        listPart(d.manualRevenues, m_revenues, m_parts.manualRevenues, revenues);
    std::optional<std::string> debtsText = listPart(d.debts, m_debts, m_parts.debts, debts);
    next.completedMonths = checked(dump(textArray(d.completedMonths.values())), "completedMonths");
    next.deletedDevices = checked(dump(textArray(d.deletedDevices.values())), "deletedDevices");
    next.isDarkMode = d.isDarkMode ? "true" : "false";

    // The second stage starts here and only moves values. Any step that can refuse a value belongs
    // above this line, or a failure would leave caches and texts from different saves.
    m_devices = std::move(devices);
    next.devices = std::move(devicesText);
    // An unchanged list takes its text out of the old m_parts, so this has to come before m_parts
    // is replaced below.
    next.todayExpenses = expensesText ? std::move(*expensesText) : std::move(m_parts.todayExpenses);
    next.manualRevenues =
        revenuesText ? std::move(*revenuesText) : std::move(m_parts.manualRevenues);
    next.debts = debtsText ? std::move(*debtsText) : std::move(m_parts.debts);
    // Kept only with a new text. Storing the empty cache of an unchanged list would make the next
    // update dump all of its entries again.
    if (expensesText)
        m_expenses = std::move(expenses);
    if (revenuesText)
        m_revenues = std::move(revenues);
    if (debtsText)
        m_debts = std::move(debts);
    m_parts = std::move(next);
    return m_parts;
}

// Joins one member per device, in the map's order, as in {"A":{...},"B":{...}}; no devices give
// {}. Only the devices seen here enter next, so a removed device drops out of the cache once
// update() keeps it.
std::string StateDocumentWriter::devicesPart(const OrderedMap<QString, DeviceData>& devices,
                                             QHash<QString, CachedDevice>& next) const {
    next.reserve(devices.size());
    std::string out = "{";
    bool first = true;
    for (const auto& [name, device] : devices) {
        const auto it = m_devices.constFind(name);
        CachedDevice cached;
        // The whole device is compared, not just its name, so a change in any field that its
        // equality covers makes a new text.
        if (it != m_devices.constEnd() && it->device == device) {
            cached = *it;
        } else {
            cached.device = device;
            cached.text = checkedItem(key(name) + ':' + dump(device.toJson()), '{', '}', "devices");
        }
        if (!first)
            out += ',';
        first = false;
        // Appended before the move below, which may leave cached.text empty.
        out += cached.text;
        next.insert(name, std::move(cached));
    }
    out += '}';
    return out;
}

// Returns none when the list matches the cached one entry by entry, in order; otherwise the full
// array text, with next filled for the caller to keep. Moving an entry changes the array, but the
// entry texts are still reused.
std::optional<std::string> StateDocumentWriter::listPart(const QList<LedgerEntry>& list,
                                                         const CachedList& cache,
                                                         const std::string& current,
                                                         CachedList& next) {
    // Before the first update both the list and the cache may be empty and would compare equal,
    // though no text exists yet. The test on current forces that first "[]" to be made.
    const bool same =
        !current.empty() && list.size() == cache.entries.size() &&
        std::equal(list.begin(), list.end(), cache.entries.begin(),
                   [](const LedgerEntry& a, const LedgerEntry& b) { return a.isSameEntry(b); });
    if (same)
        return std::nullopt;
    next.texts.reserve(static_cast<size_t>(list.size()));
    std::string text = "[";
    bool first = true;
    for (const LedgerEntry& e : list) {
        // One entry may stand in a list more than once (added twice): its
        // text is made or taken once and written at each place. The old
        // cache is only read, so a refused value leaves it whole.
        const void* id = &e.json();
        // Texts are found by the address of the entry's JSON, not by its content. With a cached
        // list of A and B and a new list of A, B, C, A, only C is dumped if A and B keep their
        // addresses; the second A is found in next.
        auto made = next.texts.find(id);
        if (made == next.texts.end()) {
            // An address found here cannot belong to a different, newer entry, because
            // cache.entries still holds the old ones.
            const auto old = cache.texts.find(id);
            made = next.texts
                       .emplace(id, old != cache.texts.end()
                                        ? old->second
                                        : checkedItem(dump(e.json()), '[', ']', "a ledger"))
                       .first;
        }
        if (!first)
            text += ',';
        first = false;
        text += made->second;
    }
    text += ']';
    // The list copy keeps the entries alive, so their addresses stay theirs.
    next.entries = list;
    return text;
}

// Joins the texts of the last successful update without parsing them again. The names and their
// order are written by hand, so a new part must be added here and in emergencyDocument().
std::string StateDocumentWriter::wholeStateDocument(const LocalDateTime& saveTime) const {
    const Parts& p = m_parts;
    std::string s;
    // The four parts that can grow long are counted and 4096 bytes are left for the others. A
    // larger remainder only costs another allocation.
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
    // The time is the one value dumped here, as a quoted string; keeping it out of the parts lets
    // them be reused however often the time changes.
    s += ",\"lastSaveTime\":" + dump(ordered_json(saveTime.toStdString()));
    s += '}';
    return s;
}

// Built from the same parts as wholeStateDocument(), but deletedDevices comes second, the time is
// named saveTime instead of lastSaveTime, and two fixed members mark the document as an emergency
// save.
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

// Holds no time, so calls with no update between them give the same text.
std::string StateDocumentWriter::pricesObject() const {
    return "{\"pcPrice\":" + m_parts.pcPrice + ",\"ps4Prices\":" + m_parts.ps4Prices +
           ",\"pcPrices\":" + m_parts.pcPrices + ",\"tablePrices\":" + m_parts.tablePrices + '}';
}
