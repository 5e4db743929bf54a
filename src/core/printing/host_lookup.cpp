/*
 * Turns a host and port into addresses in two steps: the first getaddrinfo call takes only digits
 * and runs on the calling thread, and a name then goes to a detached thread. Caller and thread
 * share a Lookup, whose mutex settles which of them owns the result when the deadline falls close
 * to the answer.
 */
#include "core/printing/host_lookup.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

addrinfo* lookUpHost(const QByteArray& host, const QByteArray& port, addrinfo hints,
                     const QDeadlineTimer& deadline, bool* timedOut) {
    addrinfo* found = nullptr;
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    if (::getaddrinfo(host.constData(), port.constData(), &numeric, &found) == 0)
        return found;
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        addrinfo* found = nullptr;
    };
    // Shared, because the thread may outlive this call and still needs the mutex and the flags.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port, hints] {
        addrinfo* result = nullptr;
        if (::getaddrinfo(host.constData(), port.constData(), &hints, &result) != 0)
            result = nullptr;
        const std::lock_guard lock(lookup->mutex);
        // The caller has gone without the list, so it is freed here or it would leak.
        if (lookup->abandoned) {
            if (result)
                ::freeaddrinfo(result);
            return;
        }
        lookup->found = result;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    const auto finished = [&lookup] { return lookup->finished; };
    if (deadline.isForever()) {
        lookup->done.wait(lock, finished);
    } else if (!lookup->done.wait_for(
                   lock, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)),
                   finished)) {
        lookup->abandoned = true;
        *timedOut = true;
        return nullptr;
    }
    return lookup->found;
}
