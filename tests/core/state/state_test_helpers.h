#pragma once

#include "core/state/app_state.h"
#include "core/state/memory_state_storage.h"

#include <QFuture>
#include <QString>
#include <QTest>

#include <memory>

// An AppState on an in-memory store whose counts start at zero after the
// initial load, with session clocks driven by hand.
struct StateFixture {
    MemoryStateStorage* storage = nullptr;
    std::unique_ptr<AppState> state;

    explicit StateFixture(std::optional<LoungeData> stored = std::nullopt) {
        auto mem = stored ? std::make_unique<MemoryStateStorage>(std::move(*stored))
                          : std::make_unique<MemoryStateStorage>();
        storage = mem.get();
        state = std::make_unique<AppState>(std::move(mem));
        state->setSessionTimersEnabled(false);
        storage->resetCounts();
    }
    AppState* operator->() { return state.get(); }
    AppState& operator*() { return *state; }
};

// The Arabic message of a failed future; empty when it did not fail. Runs the
// event loop until the future ends (the device operations wait on timers).
inline QString failureOf(QFuture<void> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
        return QStringLiteral("<not finished>");
    try {
        future.waitForFinished();
    } catch (const StateError& e) {
        return e.message();
    }
    return {};
}
