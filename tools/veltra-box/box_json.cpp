/*
 * Builds a JSON tree from a box value by switching on its kind. Simple kinds turn into one JSON
 * value at once, while lists and maps call toJson again for their elements, so recursion goes as
 * deep as the value is nested. mapKey also calls back into toJson for a key that isn't text. No
 * state is kept between calls.
 */
#include "box_json.h"

#include <QDateTime>

using nlohmann::ordered_json;
using Kind = BoxValue::Kind;

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

// UTC is used only when the kind is zoned and the value is marked UTC, so 0 ms gives
// 1970-01-01T00:00:00.000Z. Otherwise the text is this machine's local time, with no zone suffix.
std::string isoText(const BoxValue::DateTimeValue& dt, bool zoned) {
    const bool utc = zoned && dt.isUtc;
    const QDateTime t = utc ? QDateTime::fromMSecsSinceEpoch(dt.msecsSinceEpoch, Qt::UTC)
                            : QDateTime::fromMSecsSinceEpoch(dt.msecsSinceEpoch);
    return utf8(t.toString(Qt::ISODateWithMs));
}

// Object keys must be text; any other key is written as its JSON text.
std::string mapKey(const BoxValue& key) {
    if (key.kind() == Kind::Text)
        return utf8(key.toText());
    return BoxJson::toJson(key).dump();
}

} // namespace

ordered_json BoxJson::toJson(const BoxValue& v) {
    switch (v.kind()) {
    case Kind::Null:
        return nullptr;
    case Kind::Int:
        return v.toInt();
    case Kind::Double:
        return v.toDouble();
    case Kind::Bool:
        return v.toBool();
    case Kind::Text:
        return utf8(v.toText());
    case Kind::Bytes: {
        ordered_json a = ordered_json::array();
        // Plain char may be signed; without the cast the byte 0xFF could come out as -1 instead of
        // 255.
        for (char c : v.bytesRef())
            a.push_back(static_cast<unsigned char>(c));
        return a;
    }
    case Kind::IntList:
        return v.intListRef();
    case Kind::DoubleList:
        return v.doubleListRef();
    case Kind::BoolList: {
        ordered_json a = ordered_json::array();
        for (bool b : v.boolListRef())
            a.push_back(b);
        return a;
    }
    case Kind::TextList: {
        ordered_json a = ordered_json::array();
        for (const QString& s : v.textListRef())
            a.push_back(utf8(s));
        return a;
    }
    case Kind::List: {
        ordered_json a = ordered_json::array();
        for (const BoxValue& e : v.listRef())
            a.push_back(toJson(e));
        return a;
    }
    case Kind::Map: {
        ordered_json o = ordered_json::object();
        // ordered_json appends new names at the end, so members keep the order in which mapRef()
        // yields them.
        for (const auto& [key, e] : v.mapRef())
            o[mapKey(key)] = toJson(e);
        return o;
    }
    case Kind::DateTime:
        return isoText(v.toDateTime(), false);
    case Kind::DateTimeZoned:
        return isoText(v.toDateTime(), true);
    case Kind::BigInt: {
        // A number when it fits, else its digits as text.
        bool ok = false;
        // ok turns false outside the signed 64-bit range: 9223372036854775807 stays a number,
        // 9223372036854775808 becomes a string.
        const qint64 n = v.toBigInt().toLongLong(&ok);
        if (ok)
            return n;
        return utf8(v.toBigInt());
    }
    }
    return nullptr;
}
