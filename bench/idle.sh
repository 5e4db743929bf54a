#!/usr/bin/env bash
# Idle cost, start-up time and memory of the program against a bare Qt Widgets
# window with one label, measured side by side in one run (release build,
# offscreen). For each case: the time from process start to the first painted
# frame of the screen, the resident memory 10 s after start, then the process
# CPU time over a fixed window (from /proc/<pid>/stat) and the console log
# written meanwhile. Data folders are prepared by lounge_fixture through the
# program's own state and store.
# Usage: bench/idle.sh [window seconds, default 30]   (after a default-preset build)
#        PROGRAM=/other/build/src/veltra-cashier bench/idle.sh   measures another build
#        (one without the start-up probe shows start_ms -1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
window="${1:-30}"
build="$root/build"
prog="${PROGRAM:-$build/src/veltra-cashier}"
bare="$build/bench/bare_window"
fixture="$build/bench/lounge_fixture"
tick="$(getconf CLK_TCK)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

cpu_ticks() { # utime + stime of a process, in clock ticks
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }"
    awk '{ print $12 + $13 }' <<<"$stat"
}

# run_case <label> <program> <running sessions or -, N:prepaid for paid time> <login|nologin>
#          [program arguments]
run_case() {
    local label="$1" program="$2" sessions="$3" login="$4"
    shift 4
    local dir="$work/$label"
    mkdir -p "$dir/config"
    if [[ "$sessions" != - ]]; then
        local extra=()
        [[ "$sessions" == *:* ]] && extra=("${sessions#*:}")
        (cd "$dir" && XDG_CONFIG_HOME="$dir/config" QT_LOGGING_RULES='*=false' \
            "$fixture" "${sessions%%:*}" "$login" "${extra[@]}")
        rm -rf "$dir"/safe_data_*
    fi
    local t0 pid
    t0="$(date +%s%3N)"
    (cd "$dir" && XDG_CONFIG_HOME="$dir/config" QT_LOGGING_RULES='veltra.startup.debug=true' \
        exec "$program" "$@" >"$dir/log" 2>&1) &
    pid=$!
    local first=""
    for _ in $(seq 300); do
        first="$(grep -m1 -o 'first frame: [A-Za-z]* [0-9]*' "$dir/log" || true)"
        [[ -n "$first" ]] && break
        sleep 0.1
    done
    local start_ms=-1 screen="?"
    if [[ -n "$first" ]]; then
        screen="$(awk '{ print $3 }' <<<"$first")"
        start_ms=$(($(awk '{ print $4 }' <<<"$first") - t0))
    fi
    sleep "$(awk -v t0="$t0" -v now="$(date +%s%3N)" 'BEGIN { s = 10 - (now - t0) / 1000; print (s > 0 ? s : 0) }')"
    local rss_kb
    rss_kb="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
    local c0 c1 l0 l1
    c0="$(cpu_ticks "$pid")"
    l0="$(stat -c %s "$dir/log")"
    sleep "$window"
    c1="$(cpu_ticks "$pid")"
    l1="$(stat -c %s "$dir/log")"
    kill -TERM "$pid"
    wait "$pid" || true
    local cpu_pct log_per_min
    cpu_pct="$(awk -v d=$((c1 - c0)) -v hz="$tick" -v w="$window" 'BEGIN { printf "%.2f", 100 * d / hz / w }')"
    log_per_min="$(awk -v d=$((l1 - l0)) -v w="$window" 'BEGIN { printf "%.1f", d * 60 / w / 1024 }')"
    printf '%-22s %-12s %8s %10s %8s %10s\n' "$label" "$screen" "$start_ms" \
        "$((rss_kb / 1024))" "$cpu_pct" "$log_per_min"
}

echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); window ${window} s"
printf '%-22s %-12s %8s %10s %8s %10s\n' case screen start_ms rss_mb cpu_% log_kb/min
run_case bare "$bare" - -
run_case login-100-running "$prog" 100 nologin
run_case home-no-running "$prog" 0 login
run_case home-10-running "$prog" 10 login
run_case home-100-running "$prog" 100 login
run_case home-100-prepaid "$prog" 100:prepaid login
# The device management page alone over 100 running clocks (state in memory).
run_case devices-100-running "${SCREEN_IDLE:-$build/bench/screen_idle}" - - devices 100
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
