#include "core/state/awake_clock.h"

#include <chrono>

#if defined(Q_OS_WIN)
#include <realtimeapiset.h>
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <time.h>
#endif

qint64 awakeclock::nowMs() {
#if defined(Q_OS_WIN)
    // Interrupt time without sleep and hibernation, in units of 100 ns. The
    // performance counter behind steady_clock would count them.
    ULONGLONG unbiased = 0;
    QueryUnbiasedInterruptTime(&unbiased);
    return static_cast<qint64>(unbiased / 10'000);
#elif defined(Q_OS_DARWIN)
    return static_cast<qint64>(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) / 1'000'000);
#elif defined(Q_OS_UNIX) && defined(CLOCK_MONOTONIC)
    // On Linux CLOCK_MONOTONIC stops during suspend (CLOCK_BOOTTIME would not).
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}
