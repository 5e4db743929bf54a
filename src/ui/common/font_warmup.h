#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the
// program starts. Reading it (every configuration file, every font folder's
// cache) is the largest single piece of work before the first text can be
// measured, and nothing needs it until the first screen is built, so it
// overlaps the window system's and the data's start-up. wait() before the
// first font is used; the destructor waits too.
class FontWarmup final {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    void wait();

private:
    std::thread m_thread;
};
