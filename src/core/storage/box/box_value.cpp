/*
 * Makes and compares the values that a box stores, chiefly texts, which may be held either as a
 * QString or as UTF-8 bytes. The byte form comes in only through fromUtf8Text, which checks it
 * first; toText reads both forms, and operator== leans on it when two texts differ in form.
 */
#include "core/storage/box/box_value.h"

#include "core/storage/box/box_error.h"
#include "core/storage/box/box_utf8.h"

using namespace Qt::StringLiterals;

BoxValue BoxValue::fromUtf8Text(const QByteArray& utf8) {
    if (!boxutf8::isValid(utf8.constData(), std::size_t(utf8.size())))
        throw BoxError(BoxError::Kind::InvalidValue, u"A text must be valid UTF-8."_s);
    return BoxValue(Kind::Text, Utf8Text{utf8});
}

QString BoxValue::toText() const {
    // A big integer is stored as a QString too, so without this test its digits would come back as
    // a text.
    if (m_kind != Kind::Text)
        return {};
    if (const QByteArray* utf8 = utf8Text())
        return QString::fromUtf8(*utf8);
    return get<QString>();
}

bool operator==(const BoxValue& a, const BoxValue& b) {
    if (a.m_kind != b.m_kind)
        return false;
    // The variant calls two different alternatives unequal, so the same text in both forms must be
    // compared decoded.
    if (a.m_kind == BoxValue::Kind::Text && a.m_data.index() != b.m_data.index())
        return a.toText() == b.toText();
    return a.m_data == b.m_data;
}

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
    // A number outside the enum, such as 12, comes out as "12".
    return QString::number(static_cast<int>(kind));
}
