#pragma once

#include "core/common/clock.h"

#include <optional>

namespace testsupport {

// A clock a test sets; until it is set it reads the machine's time.
class TestClock final : public Clock {
public:
    TestClock() = default;
    explicit TestClock(const LocalDateTime& at) : m_at(at) {}

    LocalDateTime now() const override { return m_at ? *m_at : LocalDateTime::now(); }
    void set(const LocalDateTime& at) { m_at = at; }
    void advance(LocalDateTime::Micros by) { m_at = now() + by; }

private:
    std::optional<LocalDateTime> m_at;
};

} // namespace testsupport
