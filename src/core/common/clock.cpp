#include "core/common/clock.h"

LocalDateTime SystemClock::now() const {
    return LocalDateTime::now();
}
