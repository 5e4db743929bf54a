#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A wall-clock date-time of this machine's zone with microseconds, the form
// every stored record uses. QDateTime keeps milliseconds only, and stored texts
// may carry microseconds, so the value is kept as a local calendar time point.
//
// Text form (toString): "2024-03-05T18:07:09.120", with three more digits only
// when the microseconds are not zero ("2024-03-05T18:07:09.120450"). parse()
// reads the whole ISO-8601 family: "2024-03-05", "20240305T180709",
// "2024-03-05 18:07", fractions of any length (digits past the sixth are
// dropped), and a zone designator ("Z", "+03:00", "-0500"), in which case the
// instant is converted to local time.
class LocalDateTime {
public:
    using Micros = std::chrono::microseconds;
    using TimePoint = std::chrono::local_time<Micros>;

    LocalDateTime() = default;
    explicit LocalDateTime(TimePoint t) : m_time(t) {}
    // Out-of-range parts carry over (month 13 is January of the next year,
    // 24:00 is midnight of the next day), like calendar arithmetic does.
    LocalDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0, int microsecond = 0);

    // The current local time. Tests may replace the source.
    static LocalDateTime now();
    static void setNowSourceForTesting(std::function<LocalDateTime()> source);

    static LocalDateTime fromMSecsSinceEpoch(qint64 msecs);
    static LocalDateTime fromQDateTime(const QDateTime& dt);

    static std::optional<LocalDateTime> parse(std::string_view text);
    static std::optional<LocalDateTime> parse(QStringView text);

    QString toString() const;
    std::string toStdString() const;

    // Millisecond precision; the sub-millisecond part is dropped.
    QDateTime toQDateTime() const;
    qint64 toMSecsSinceEpoch() const;

    QDate date() const;
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;

    LocalDateTime operator+(Micros d) const { return LocalDateTime(m_time + d); }
    LocalDateTime operator-(Micros d) const { return LocalDateTime(m_time - d); }
    Micros operator-(const LocalDateTime& other) const { return m_time - other.m_time; }

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

private:
    TimePoint m_time{};
};
