#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

// One value of a box, of any kind the file format can hold. The kind numbers
// are the type bytes written in front of the payload.
class BoxValue {
public:
    enum class Kind : quint8 {
        Null = 0,
        Int = 1,
        Double = 2,
        Bool = 3,
        Text = 4,
        Bytes = 5,
        IntList = 6,
        DoubleList = 7,
        BoolList = 8,
        TextList = 9,
        List = 10,
        Map = 11,
        DateTime = 16,      // milliseconds since the epoch, local time
        BigInt = 17,        // decimal digits, optionally signed
        DateTimeZoned = 18, // milliseconds since the epoch and whether it is UTC
    };
    using List = std::vector<BoxValue>;
    using Map = std::vector<std::pair<BoxValue, BoxValue>>; // entries in stored order
    struct DateTimeValue {
        qint64 msecsSinceEpoch = 0;
        bool isUtc = false;
        friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
    };

    BoxValue() = default; // null

    static BoxValue fromBool(bool v) { return BoxValue(Kind::Bool, v); }
    static BoxValue fromText(const QString& v) { return BoxValue(Kind::Text, v); }
    // Text that is already UTF-8, kept and written as these very bytes (the
    // frame is the same as from the QString of the same text). Throws
    // BoxError (InvalidValue) when the bytes are not well-formed UTF-8: the
    // box's reader refuses such a frame, so it must never be written.
    static BoxValue fromUtf8Text(const QByteArray& utf8);
    static BoxValue fromInt(qint64 v) { return BoxValue(Kind::Int, v); }
    static BoxValue fromDouble(double v) { return BoxValue(Kind::Double, v); }
    static BoxValue fromBytes(const QByteArray& v) { return BoxValue(Kind::Bytes, v); }
    static BoxValue fromIntList(std::vector<qint64> v) {
        return BoxValue(Kind::IntList, std::move(v));
    }
    static BoxValue fromDoubleList(std::vector<double> v) {
        return BoxValue(Kind::DoubleList, std::move(v));
    }
    static BoxValue fromBoolList(std::vector<bool> v) {
        return BoxValue(Kind::BoolList, std::move(v));
    }
    static BoxValue fromTextList(const QStringList& v) { return BoxValue(Kind::TextList, v); }
    static BoxValue fromList(List v) { return BoxValue(Kind::List, std::move(v)); }
    static BoxValue fromMap(Map v) { return BoxValue(Kind::Map, std::move(v)); }
    static BoxValue fromDateTime(qint64 msecsSinceEpoch) {
        return BoxValue(Kind::DateTime, DateTimeValue{msecsSinceEpoch, false});
    }
    static BoxValue fromDateTimeZoned(qint64 msecsSinceEpoch, bool isUtc) {
        return BoxValue(Kind::DateTimeZoned, DateTimeValue{msecsSinceEpoch, isUtc});
    }
    // Decimal digits with an optional leading '-'; the caller keeps it well formed.
    static BoxValue fromBigInt(const QString& digits) { return BoxValue(Kind::BigInt, digits); }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::Bool; }
    bool isText() const { return m_kind == Kind::Text; }

    // Each accessor gives the stored value when the kind matches, else an
    // empty value of its type.
    bool toBool() const { return get<bool>(); }
    QString toText() const; // in either form
    qint64 toInt() const { return get<qint64>(); }
    double toDouble() const { return get<double>(); }
    QByteArray toBytes() const { return get<QByteArray>(); }
    std::vector<qint64> toIntList() const { return get<std::vector<qint64>>(); }
    std::vector<double> toDoubleList() const { return get<std::vector<double>>(); }
    std::vector<bool> toBoolList() const { return get<std::vector<bool>>(); }
    QStringList toTextList() const { return get<QStringList>(); }
    List toList() const { return get<List>(); }
    Map toMap() const { return get<Map>(); }
    DateTimeValue toDateTime() const { return get<DateTimeValue>(); }
    QString toBigInt() const { return m_kind == Kind::BigInt ? get<QString>() : QString(); }

    // The bytes of a text made by fromUtf8Text, else null.
    const QByteArray* utf8Text() const {
        const Utf8Text* t = std::get_if<Utf8Text>(&m_data);
        return t ? &t->bytes : nullptr;
    }

    // Direct access without a copy; the kind must match.
    const List& listRef() const { return std::get<List>(m_data); }
    const Map& mapRef() const { return std::get<Map>(m_data); }
    const QByteArray& bytesRef() const { return std::get<QByteArray>(m_data); }
    const std::vector<qint64>& intListRef() const { return std::get<std::vector<qint64>>(m_data); }
    const std::vector<double>& doubleListRef() const {
        return std::get<std::vector<double>>(m_data);
    }
    const std::vector<bool>& boolListRef() const { return std::get<std::vector<bool>>(m_data); }
    const QStringList& textListRef() const { return std::get<QStringList>(m_data); }

    // The kind's name, for messages and the inspection tool.
    static QString kindName(Kind kind);

    // A text is the same text whichever form it was given in.
    friend bool operator==(const BoxValue& a, const BoxValue& b);

private:
    struct Utf8Text {
        QByteArray bytes;
        friend bool operator==(const Utf8Text&, const Utf8Text&) = default;
    };
    using Data = std::variant<std::monostate, bool, qint64, double, QString, QByteArray,
                              std::vector<qint64>, std::vector<double>, std::vector<bool>,
                              QStringList, List, Map, DateTimeValue, Utf8Text>;

    template <typename T> BoxValue(Kind kind, T&& v) : m_kind(kind), m_data(std::forward<T>(v)) {}

    template <typename T> T get() const {
        const T* v = std::get_if<T>(&m_data);
        return v ? *v : T{};
    }

    Kind m_kind = Kind::Null;
    Data m_data;
};
