#include "core/storage/box/box_value.h"

using namespace Qt::StringLiterals;

QString BoxValue::kindName(Kind kind) {
    switch (kind) {
    case Kind::Null:
        return u"null"_s;
    case Kind::Int:
        return u"integer"_s;
    case Kind::Double:
        return u"floating-point number"_s;
    case Kind::Bool:
        return u"truth value"_s;
    case Kind::Text:
        return u"text"_s;
    case Kind::Bytes:
        return u"list of bytes"_s;
    case Kind::IntList:
        return u"list of integers"_s;
    case Kind::DoubleList:
        return u"list of floating-point numbers"_s;
    case Kind::BoolList:
        return u"list of truth values"_s;
    case Kind::TextList:
        return u"list of texts"_s;
    case Kind::List:
        return u"list"_s;
    case Kind::Map:
        return u"map"_s;
    case Kind::DateTime:
        return u"date-time"_s;
    case Kind::BigInt:
        return u"big integer"_s;
    case Kind::DateTimeZoned:
        return u"date-time with zone"_s;
    }
    return QString::number(static_cast<int>(kind));
}
