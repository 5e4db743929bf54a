/*
 * Asks the kernel about one process id: through a query handle and exit code on Windows, through a
 * null signal elsewhere. Both branches sort the system's error codes so that a dead process
 * (false) stays apart from a failed question (none).
 */
#include "core/storage/process_alive_check.h"

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <signal.h>
#include <sys/types.h>
#endif

namespace {

class SystemProcessAliveCheck final : public ProcessAliveCheck {
public:
    std::optional<bool> isRunning(qint64 pid) const override {
        // 0 and negative ids name process groups, not one process.
        if (pid <= 0)
            return false;
#ifdef Q_OS_WIN
        // The id is wider than the system's type. Without this bound the cast would wrap:
        // 4294967300 would ask about process 4.
        if (pid > std::numeric_limits<DWORD>::max())
            return false;
        HANDLE handle =
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        if (!handle) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_ACCESS_DENIED)
                return true; // exists, owned by someone else
            if (err == ERROR_INVALID_PARAMETER)
                return false; // no such process
            return std::nullopt;
        }
        DWORD code = 0;
        const BOOL ok = ::GetExitCodeProcess(handle, &code);
        ::CloseHandle(handle);
        if (!ok)
            return std::nullopt;
        return code == STILL_ACTIVE;
#else
        if (pid > std::numeric_limits<pid_t>::max())
            return false;
        // Signal 0 delivers nothing; only existence and permission are checked. An ended child not
        // yet waited for still counts as running.
        if (::kill(static_cast<pid_t>(pid), 0) == 0)
            return true;
        if (errno == EPERM)
            return true; // exists, owned by another user
        if (errno == ESRCH)
            return false;
        return std::nullopt;
#endif
    }
};

} // namespace

std::unique_ptr<ProcessAliveCheck> makeSystemProcessAliveCheck() {
    return std::make_unique<SystemProcessAliveCheck>();
}
