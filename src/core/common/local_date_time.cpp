#include "core/common/local_date_time.h"

#include <QTimeZone>

#include <cstdio>

using namespace std::chrono;

namespace {

std::function<LocalDateTime()>& nowSource() {
    static std::function<LocalDateTime()> source;
    return source;
}

struct Fields {
    year_month_day ymd;
    hh_mm_ss<LocalDateTime::Micros> hms{LocalDateTime::Micros{0}};
};

Fields split(LocalDateTime::TimePoint t) {
    const local_days d = floor<days>(t);
    return Fields{year_month_day{d}, hh_mm_ss<LocalDateTime::Micros>{t - d}};
}

// Calendar arithmetic with carry, as a local time point.
LocalDateTime::TimePoint compose(long long y, long long mo, long long d, long long h, long long mi,
                                 long long s, long long ms, long long us) {
    long long m0 = mo - 1;
    const long long carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    y += carry;
    m0 -= carry * 12;
    const local_days first{
        year_month_day{year{static_cast<int>(y)}, month{static_cast<unsigned>(m0 + 1)}, day{1}}};
    return first + days{d - 1} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms} +
           microseconds{us};
}

LocalDateTime fromEpochMicros(long long us) {
    const long long ms = us >= 0 ? us / 1000 : -((999 - us) / 1000);
    const long long rest = us - ms * 1000;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return LocalDateTime::fromQDateTime(dt) + microseconds{rest};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

LocalDateTime::LocalDateTime(int year, int month, int day, int hour, int minute, int second,
                             int millisecond, int microsecond)
    : m_time(compose(year, month, day, hour, minute, second, millisecond, microsecond)) {}

LocalDateTime LocalDateTime::now() {
    if (nowSource())
        return nowSource()();
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromEpochMicros(us);
}

void LocalDateTime::setNowSourceForTesting(std::function<LocalDateTime()> source) {
    nowSource() = std::move(source);
}

LocalDateTime LocalDateTime::fromMSecsSinceEpoch(qint64 msecs) {
    return fromQDateTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime));
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime& dt) {
    const QDateTime local = dt.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return LocalDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

std::optional<LocalDateTime> LocalDateTime::parse(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray latin = text.toLatin1();
    return parse(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

// Grammar (the ISO-8601 family the stored texts use):
//   [+-]YYYY[YY] -? MM -? DD ( [T ] HH ( :? MM ( :? SS ( [.,] digits )? )? )?
//   ( ' '? [zZ] | ' '? [+-] HH ( :? MM )? )? )?
std::optional<LocalDateTime> LocalDateTime::parse(std::string_view s) {
    size_t i = 0;
    auto digits = [&](size_t n, long long& out) {
        if (i + n > s.size())
            return false;
        long long v = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!isDigit(s[i + k]))
                return false;
            v = v * 10 + (s[i + k] - '0');
        }
        out = v;
        i += n;
        return true;
    };

    int yearSign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        yearSign = s[i] == '-' ? -1 : 1;
        ++i;
    }
    size_t yearDigits = 0;
    while (i + yearDigits < s.size() && isDigit(s[i + yearDigits]))
        ++yearDigits;
    // Without separators the year is whatever precedes the last four date digits.
    const bool compact = i + yearDigits >= s.size() || s[i + yearDigits] != '-';
    if (compact)
        yearDigits = yearDigits >= 8 ? yearDigits - 4 : 0;
    if (yearDigits < 4 || yearDigits > 6)
        return std::nullopt;
    long long y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, us = 0;
    if (!digits(yearDigits, y))
        return std::nullopt;
    y *= yearSign;
    if (i < s.size() && s[i] == '-')
        ++i;
    if (!digits(2, mo))
        return std::nullopt;
    if (i < s.size() && s[i] == '-')
        ++i;
    if (!digits(2, d))
        return std::nullopt;

    std::optional<long long> offsetMinutes;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ')
            return std::nullopt;
        ++i;
        if (!digits(2, h))
            return std::nullopt;
        auto optionalColonPart = [&](long long& out) {
            const size_t save = i;
            if (i < s.size() && s[i] == ':')
                ++i;
            if (digits(2, out))
                return true;
            i = save;
            return false;
        };
        if (optionalColonPart(mi) && optionalColonPart(sec) && i < s.size() &&
            (s[i] == '.' || s[i] == ',')) {
            ++i;
            size_t n = 0;
            long long frac = 0;
            while (i < s.size() && isDigit(s[i])) {
                if (n < 6)
                    frac = frac * 10 + (s[i] - '0');
                ++n;
                ++i;
            }
            if (n == 0)
                return std::nullopt;
            for (size_t k = n; k < 6; ++k)
                frac *= 10;
            us = frac;
        }
        if (i < s.size()) {
            if (s[i] == ' ')
                ++i;
            if (i < s.size() && (s[i] == 'z' || s[i] == 'Z')) {
                ++i;
                offsetMinutes = 0;
            } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
                const int sign = s[i] == '-' ? -1 : 1;
                ++i;
                long long oh = 0, om = 0;
                if (!digits(2, oh))
                    return std::nullopt;
                const size_t save = i;
                if (i < s.size() && s[i] == ':')
                    ++i;
                if (!digits(2, om))
                    i = save;
                offsetMinutes = sign * (oh * 60 + om);
            } else {
                return std::nullopt;
            }
        }
        if (i != s.size())
            return std::nullopt;
    }
    if (y < -271820 || y > 275759)
        return std::nullopt;

    const TimePoint fields = compose(y, mo, d, h, mi, sec, 0, us);
    if (!offsetMinutes)
        return LocalDateTime(fields);
    // A zoned text names an instant; show it in this machine's zone.
    const auto utcMicros = fields.time_since_epoch() - minutes{*offsetMinutes};
    return fromEpochMicros(utcMicros.count());
}

QString LocalDateTime::toString() const {
    return QString::fromLatin1(toStdString());
}

std::string LocalDateTime::toStdString() const {
    const Fields f = split(m_time);
    const int y = static_cast<int>(f.ymd.year());
    const auto sub = f.hms.subseconds().count();
    char buf[48];
    const char* yearFormat = (y >= 0 && y <= 9999) ? "%04d" : (y < 0 ? "-%06d" : "+%06d");
    int n = std::snprintf(buf, sizeof buf, yearFormat, y < 0 ? -y : y);
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n),
                       "-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<unsigned>(f.ymd.month()),
                       static_cast<unsigned>(f.ymd.day()), static_cast<int>(f.hms.hours().count()),
                       static_cast<int>(f.hms.minutes().count()),
                       static_cast<int>(f.hms.seconds().count()), static_cast<int>(sub / 1000));
    if (sub % 1000 != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%03d",
                      static_cast<int>(sub % 1000));
    return std::string(buf);
}

QDateTime LocalDateTime::toQDateTime() const {
    const Fields f = split(m_time);
    const QDate d(static_cast<int>(f.ymd.year()), static_cast<int>(unsigned(f.ymd.month())),
                  static_cast<int>(unsigned(f.ymd.day())));
    const QTime t(static_cast<int>(f.hms.hours().count()),
                  static_cast<int>(f.hms.minutes().count()),
                  static_cast<int>(f.hms.seconds().count()),
                  static_cast<int>(f.hms.subseconds().count() / 1000));
    return QDateTime(d, t, Qt::LocalTime);
}

qint64 LocalDateTime::toMSecsSinceEpoch() const {
    return toQDateTime().toMSecsSinceEpoch();
}

QDate LocalDateTime::date() const {
    return QDate(year(), month(), day());
}
int LocalDateTime::year() const {
    return static_cast<int>(split(m_time).ymd.year());
}
int LocalDateTime::month() const {
    return static_cast<int>(unsigned(split(m_time).ymd.month()));
}
int LocalDateTime::day() const {
    return static_cast<int>(unsigned(split(m_time).ymd.day()));
}
int LocalDateTime::hour() const {
    return static_cast<int>(split(m_time).hms.hours().count());
}
int LocalDateTime::minute() const {
    return static_cast<int>(split(m_time).hms.minutes().count());
}
int LocalDateTime::second() const {
    return static_cast<int>(split(m_time).hms.seconds().count());
}
int LocalDateTime::millisecond() const {
    return static_cast<int>(split(m_time).hms.subseconds().count() / 1000);
}
int LocalDateTime::microsecond() const {
    return static_cast<int>(split(m_time).hms.subseconds().count() % 1000);
}
