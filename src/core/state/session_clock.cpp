#include "core/state/session_clock.h"

#include <algorithm>
#include <limits>

using namespace std::chrono;

int SessionClock::takeDueTicks(qint64 nowMonotonicMs) {
    const qint64 due = (nowMonotonicMs - m_startMs + 500) / 1000;
    if (due <= m_credited)
        return 0;
    const qint64 owed = due - m_credited;
    m_credited = due;
    return static_cast<int>(std::min<qint64>(owed, std::numeric_limits<int>::max()));
}

bool SessionClock::tick(DeviceData& device) {
    device.elapsedTime += seconds{1};
    ++m_ticksSinceSave;
    const auto wholeSeconds = duration_cast<seconds>(device.elapsedTime).count();
    const auto wholeMinutes = duration_cast<minutes>(device.elapsedTime).count();
    const bool fiveMinuteMark = wholeMinutes % 5 == 0 && wholeSeconds % 60 == 0;
    if (m_ticksSinceSave >= 30 || fiveMinuteMark) {
        m_ticksSinceSave = 0;
        return true;
    }
    return false;
}

QString SessionClock::shortDurationText(microseconds d) {
    QString sign;
    long long us = d.count();
    if (us < 0) {
        sign = QStringLiteral("-");
        us = -us;
    }
    const long long h = us / 3'600'000'000LL;
    const long long m = us / 60'000'000LL % 60;
    const long long s = us / 1'000'000LL % 60;
    const long long f = us % 1'000'000LL;
    const QString full = sign + QString::asprintf("%lld:%02lld:%02lld.%06lld", h, m, s, f);
    return full.left(7);
}
