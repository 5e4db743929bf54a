#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

// Asks the operating system whether a process id belongs to a live process.
// Start-up uses it to tell the box folders of running instances from those of
// ended ones; tests swap in a fake.
class ProcessAliveCheck {
public:
    virtual ~ProcessAliveCheck() = default;
    // true: running; false: no such process; none: the question itself failed.
    virtual std::optional<bool> isRunning(qint64 pid) const = 0;
};

// The real check, asked of the system directly (no shell, no command line).
std::unique_ptr<ProcessAliveCheck> makeSystemProcessAliveCheck();
