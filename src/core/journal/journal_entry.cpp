#include "core/journal/journal_entry.h"

#include "core/state/json_fields.h"

using namespace jsonfields;
using namespace Qt::StringLiterals;

nlohmann::ordered_json JournalLine::toJson() const {
    Json j = Json::object();
    j["name"] = toStd(name);
    j["category"] = toStd(category);
    j["price"] = price;
    j["quantity"] = quantity;
    j["notes"] = notes ? Json(toStd(*notes)) : Json(nullptr);
    return j;
}

JournalLine JournalLine::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "line");
    JournalLine l;
    l.name = requireString(json, "name");
    l.category = requireString(json, "category");
    l.price = requireFloat(json, "price");
    l.quantity = requireInt(json, "quantity");
    if (const Json* n = optional(json, "notes"))
        l.notes = asString(*n, "notes");
    return l;
}

double JournalEntry::linesAmount() const {
    double sum = 0.0;
    for (const JournalLine& l : lines)
        sum += l.amount();
    return sum;
}

QString JournalEntry::typeText(Type type) {
    switch (type) {
    case Type::Session:
        return u"session"_s;
    case Type::Sale:
        return u"sale"_s;
    case Type::Void:
        return u"void"_s;
    case Type::Transfer:
        return u"transfer"_s;
    case Type::Close:
        return u"close"_s;
    case Type::Cleanup:
        return u"cleanup"_s;
    case Type::Wipe:
        return u"wipe"_s;
    case Type::OrderEdit:
        return u"orderEdit"_s;
    case Type::Expense:
        return u"expense"_s;
    case Type::Revenue:
        return u"revenue"_s;
    case Type::Debt:
        return u"debt"_s;
    case Type::Month:
        return u"month"_s;
    case Type::ClosedTime:
        return u"closedTime"_s;
    case Type::Prepaid:
        return u"prepaid"_s;
    case Type::Change:
        return u"change"_s;
    }
    return {};
}

namespace {

JournalEntry::Type typeFromText(const QString& text) {
    using Type = JournalEntry::Type;
    for (Type t : JournalEntry::allTypes)
        if (JournalEntry::typeText(t) == text)
            return t;
    throw JsonFormatError("\"type\": unknown journal entry type \"" + text.toStdString() + "\"");
}

Json linesJson(const QList<JournalLine>& lines) {
    Json a = Json::array();
    for (const JournalLine& l : lines)
        a.push_back(l.toJson());
    return a;
}

Json segmentsJson(const QList<PricedSegment>& segments) {
    Json a = Json::array();
    for (const PricedSegment& s : segments) {
        Json o = Json::object();
        o["mode"] = toStd(s.mode);
        o["seconds"] = s.seconds;
        o["price"] = s.price;
        a.push_back(std::move(o));
    }
    return a;
}

QList<PricedSegment> segmentsFromJson(const Json& a) {
    if (!a.is_array())
        throw JsonFormatError("\"segments\": expected an array");
    QList<PricedSegment> segments;
    for (const Json& o : a) {
        requireObject(o, "segment");
        segments.append(PricedSegment{requireString(o, "mode"), requireInt(o, "seconds"),
                                      requireFloat(o, "price")});
    }
    return segments;
}

QList<JournalLine> linesFromJson(const Json& obj) {
    const Json& a = require(obj, "lines");
    if (!a.is_array())
        throw JsonFormatError("\"lines\": expected an array");
    QList<JournalLine> lines;
    lines.reserve(static_cast<qsizetype>(a.size()));
    for (const Json& l : a)
        lines.append(JournalLine::fromJson(l));
    return lines;
}

Json ledgerObject(const Json& obj, const char* key) {
    const Json& v = require(obj, key);
    requireObject(v, key);
    return v;
}

} // namespace

nlohmann::ordered_json JournalEntry::toJson() const {
    Json j = Json::object();
    j["number"] = number;
    j["time"] = time.toStdString();
    j["type"] = toStd(typeText(type));
    if (!by.isEmpty())
        j["by"] = toStd(by);
    if (!approvedBy.isEmpty())
        j["approvedBy"] = toStd(approvedBy);
    switch (type) {
    case Type::Session:
        j["device"] = toStd(device);
        j["kind"] = toStd(kind);
        j["mode"] = toStd(mode);
        j["customerCount"] = customerCount;
        j["playSeconds"] = playSeconds;
        j["playPrice"] = playPrice;
        if (prepaidSeconds > 0)
            j["prepaidSeconds"] = prepaidSeconds;
        if (!segments.isEmpty())
            j["segments"] = segmentsJson(segments);
        j["lines"] = linesJson(lines);
        j["note"] = toStd(note);
        j["notePrice"] = notePrice;
        if (hasDiscount()) {
            j["discount"] = discount;
            if (discountPercent)
                j["discountPercent"] = *discountPercent;
            j["discountReason"] = toStd(discountReason);
        }
        if (rounding != 0.0)
            j["rounding"] = rounding;
        j["total"] = total;
        break;
    case Type::Sale:
        j["lines"] = linesJson(lines);
        j["total"] = total;
        break;
    case Type::Void:
        j["device"] = toStd(device);
        j["lines"] = linesJson(lines);
        j["total"] = total;
        break;
    case Type::Transfer:
        j["device"] = toStd(device);
        j["target"] = toStd(target);
        break;
    case Type::Close:
        if (dayStart)
            j["dayStart"] = dayStart->toStdString();
        j["previousClose"] = previousClose;
        j["expenses"] = expenses;
        j["expenseCount"] = expenseCount;
        j["expectedCash"] = expectedCash;
        j["countedCash"] = countedCash;
        break;
    case Type::Cleanup:
        j["device"] = toStd(device);
        j["lines"] = linesJson(lines);
        j["total"] = total;
        break;
    case Type::Wipe:
        j["device"] = toStd(device);
        j["kind"] = toStd(kind);
        j["reason"] = toStd(reason);
        if (!source.isEmpty())
            j["source"] = toStd(source);
        j["playSeconds"] = playSeconds;
        j["playPrice"] = playPrice;
        j["lines"] = linesJson(lines);
        j["note"] = toStd(note);
        j["notePrice"] = notePrice;
        j["total"] = total;
        break;
    case Type::OrderEdit:
        j["device"] = toStd(device);
        j["before"] = lineBefore ? lineBefore->toJson() : Json::object();
        j["after"] = lineAfter ? lineAfter->toJson() : Json::object();
        j["total"] = total;
        break;
    case Type::Expense:
    case Type::Revenue:
    case Type::Debt:
        j["action"] = toStd(action);
        if (before)
            j["before"] = *before;
        if (after)
            j["after"] = *after;
        break;
    case Type::Month:
        j["month"] = toStd(month);
        j["revenues"] = revenues;
        j["revenueCount"] = revenueCount;
        j["expenses"] = expenses;
        j["expenseCount"] = expenseCount;
        j["net"] = net;
        if (monthTakings)
            j["takings"] = *monthTakings;
        break;
    case Type::ClosedTime:
        j["device"] = toStd(device);
        j["kind"] = toStd(kind);
        j["seconds"] = closedSeconds;
        j["added"] = closedTimeAdded;
        break;
    case Type::Prepaid:
        j["device"] = toStd(device);
        j["kind"] = toStd(kind);
        j["mode"] = toStd(mode);
        j["action"] = toStd(action);
        j["seconds"] = playSeconds;
        j["total"] = total;
        if (!package.isEmpty())
            j["package"] = toStd(package);
        break;
    case Type::Change:
        j["area"] = toStd(area);
        j["subject"] = toStd(subject);
        if (before)
            j["before"] = *before;
        if (after)
            j["after"] = *after;
        break;
    }
    return j;
}

JournalEntry JournalEntry::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json, "journal entry");
    JournalEntry e;
    e.number = requireInt(json, "number");
    e.time = requireDateTime(json, "time");
    e.type = typeFromText(requireString(json, "type"));
    if (optional(json, "by"))
        e.by = requireString(json, "by");
    if (optional(json, "approvedBy"))
        e.approvedBy = requireString(json, "approvedBy");
    switch (e.type) {
    case Type::Session:
        e.device = requireString(json, "device");
        e.kind = requireString(json, "kind");
        e.mode = requireString(json, "mode");
        e.customerCount = requireInt(json, "customerCount");
        e.playSeconds = requireInt(json, "playSeconds");
        e.playPrice = requireFloat(json, "playPrice");
        if (optional(json, "prepaidSeconds"))
            e.prepaidSeconds = requireInt(json, "prepaidSeconds");
        if (const Json* segments = optional(json, "segments"))
            e.segments = segmentsFromJson(*segments);
        e.lines = linesFromJson(json);
        e.note = requireString(json, "note");
        e.notePrice = requireFloat(json, "notePrice");
        if (optional(json, "discountReason")) {
            e.discountReason = requireString(json, "discountReason");
            e.discount = requireFloat(json, "discount");
            if (optional(json, "discountPercent"))
                e.discountPercent = requireFloat(json, "discountPercent");
        }
        if (optional(json, "rounding"))
            e.rounding = requireFloat(json, "rounding");
        e.total = requireFloat(json, "total");
        break;
    case Type::Sale:
        e.lines = linesFromJson(json);
        e.total = requireFloat(json, "total");
        break;
    case Type::Void:
        e.device = requireString(json, "device");
        e.lines = linesFromJson(json);
        e.total = requireFloat(json, "total");
        break;
    case Type::Transfer:
        e.device = requireString(json, "device");
        e.target = requireString(json, "target");
        break;
    case Type::Close:
        if (optional(json, "dayStart"))
            e.dayStart = requireDateTime(json, "dayStart");
        e.previousClose = requireInt(json, "previousClose");
        e.expenses = requireFloat(json, "expenses");
        e.expenseCount = requireInt(json, "expenseCount");
        e.expectedCash = requireFloat(json, "expectedCash");
        e.countedCash = requireFloat(json, "countedCash");
        break;
    case Type::Cleanup:
        e.device = requireString(json, "device");
        e.lines = linesFromJson(json);
        e.total = requireFloat(json, "total");
        break;
    case Type::Wipe:
        e.device = requireString(json, "device");
        e.kind = requireString(json, "kind");
        e.reason = requireString(json, "reason");
        if (optional(json, "source"))
            e.source = requireString(json, "source");
        e.playSeconds = requireInt(json, "playSeconds");
        e.playPrice = requireFloat(json, "playPrice");
        e.lines = linesFromJson(json);
        e.note = requireString(json, "note");
        e.notePrice = requireFloat(json, "notePrice");
        e.total = requireFloat(json, "total");
        break;
    case Type::OrderEdit:
        e.device = requireString(json, "device");
        e.lineBefore = JournalLine::fromJson(require(json, "before"));
        e.lineAfter = JournalLine::fromJson(require(json, "after"));
        e.total = requireFloat(json, "total");
        break;
    case Type::Expense:
    case Type::Revenue:
    case Type::Debt:
        e.action = requireString(json, "action");
        if (e.action != u"added"_s && e.action != u"edited"_s && e.action != u"deleted"_s)
            throw JsonFormatError("\"action\": unknown ledger action");
        if (optional(json, "before"))
            e.before = ledgerObject(json, "before");
        if (optional(json, "after"))
            e.after = ledgerObject(json, "after");
        break;
    case Type::Month:
        e.month = requireString(json, "month");
        e.revenues = requireFloat(json, "revenues");
        e.revenueCount = requireInt(json, "revenueCount");
        e.expenses = requireFloat(json, "expenses");
        e.expenseCount = requireInt(json, "expenseCount");
        e.net = requireFloat(json, "net");
        if (optional(json, "takings"))
            e.monthTakings = requireFloat(json, "takings");
        break;
    case Type::ClosedTime: {
        e.device = requireString(json, "device");
        e.kind = requireString(json, "kind");
        e.closedSeconds = requireInt(json, "seconds");
        const Json& added = require(json, "added");
        if (!added.is_boolean())
            throw JsonFormatError("\"added\": expected true or false");
        e.closedTimeAdded = added.get<bool>();
        break;
    }
    case Type::Prepaid:
        e.device = requireString(json, "device");
        e.kind = requireString(json, "kind");
        e.mode = requireString(json, "mode");
        e.action = requireString(json, "action");
        if (e.action != u"start"_s && e.action != u"extend"_s)
            throw JsonFormatError("\"action\": unknown prepaid action");
        e.playSeconds = requireInt(json, "seconds");
        e.total = requireFloat(json, "total");
        if (optional(json, "package"))
            e.package = requireString(json, "package");
        break;
    case Type::Change:
        e.area = requireString(json, "area");
        e.subject = requireString(json, "subject");
        if (const Json* b = optional(json, "before"))
            e.before = *b;
        if (const Json* a = optional(json, "after"))
            e.after = *a;
        break;
    }
    return e;
}

QString JournalEntry::toText() const {
    return QString::fromStdString(toJson().dump());
}

JournalEntry JournalEntry::fromText(const QString& text) {
    Json json;
    try {
        json = Json::parse(text.toStdString());
    } catch (const Json::exception& e) {
        throw JsonFormatError(std::string("journal entry: ") + e.what());
    }
    return fromJson(json);
}
