#!/usr/bin/env bash
# Start to first frame, repeated: the bare Qt Widgets window with one label,
# the program on its login screen and on its home screen (a remembered login),
# and optionally another build of the program (BEFORE=<its veltra-cashier>),
# started in turn so that all of them see the same load. Prints each case's
# median and range over the rounds, and the ratios to the bare window, for
# the wall time (also as the median of each round's own ratio) and for the
# process's CPU time by the first frame.
# Usage: bench/startup.sh [rounds, default 15]   (after a default-preset build)
#        BEFORE=/other/build/src/veltra-cashier bench/startup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-15}"
build="$root/build"
prog="${PROGRAM:-$build/src/veltra-cashier}"
before="${BEFORE:-}"
bare="$build/bench/bare_window"
fixture="$build/bench/lounge_fixture"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# prepare <folder> <login|nologin>: ten running sessions, stored by the program itself
prepare() {
    mkdir -p "$1/config"
    (cd "$1" && XDG_CONFIG_HOME="$1/config" QT_LOGGING_RULES='*=false' "$fixture" 10 "$2")
    rm -rf "$1"/safe_data_*
}

# start_ms <folder or -> <program>: milliseconds from the launch to the first
# painted frame, and the process's CPU milliseconds by then ("wall cpu").
# The program's output comes through a pipe that is read as it is written:
# waiting costs nothing, where polling a log file would spend the machine's
# time on starting grep and sleep beside the start being measured. Both
# figures are the program's own (the probe's line), so when the line is read
# does not matter.
start_ms() {
    local dir="$1" program="$2" fifo="$work/out" t0 pid line first=""
    [[ "$dir" == - ]] && dir="$work/bare"
    mkdir -p "$dir/config"
    rm -f "$fifo"
    mkfifo "$fifo"
    t0="$(date +%s%3N)"
    (cd "$dir" && XDG_CONFIG_HOME="$dir/config" QT_LOGGING_RULES='veltra.startup.debug=true' \
        exec "$program" >"$fifo" 2>&1) &
    pid=$!
    # Read to the end, so that the stopping program's last lines find a reader.
    while IFS= read -r -t 10 line; do
        if [[ -z "$first" && "$line" =~ first\ frame:\ [A-Za-z]*\ [0-9]*\ cpu\ ms:\ [0-9]* ]]; then
            first="${BASH_REMATCH[0]}"
            kill -TERM "$pid" 2>/dev/null || true
        fi
    done <"$fifo"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$dir"/safe_data_*
    # The stopped program's last save is on disk before the next start, so
    # no start waits behind another's write-back.
    sync
    if [[ -z "$first" ]]; then
        echo "-1 -1"
    else
        echo "$(($(awk '{ print $4 }' <<<"$first") - t0)) $(awk '{ print $7 }' <<<"$first")"
    fi
}

# median <values...>
median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

prepare "$work/login" nologin
prepare "$work/home" login
cases=(bare login home)
[[ -n "$before" ]] && cases+=(login-before home-before)
declare -A times cpus
echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
for ((r = 0; r < rounds; ++r)); do
    for c in "${cases[@]}"; do
        case "$c" in
        bare) t="$(start_ms - "$bare")" ;;
        login) t="$(start_ms "$work/login" "$prog")" ;;
        home) t="$(start_ms "$work/home" "$prog")" ;;
        login-before) t="$(start_ms "$work/login" "$before")" ;;
        home-before) t="$(start_ms "$work/home" "$before")" ;;
        esac
        times[$c]+="${t% *} "
        cpus[$c]+="${t#* } "
    done
done
# ratio_median <case>: the median over the rounds of each round's ratio to
# the bare window in that round (steadier than a ratio of medians when the
# machine's speed drifts during the run)
ratio_median() {
    # shellcheck disable=SC2086
    paste <(printf '%s\n' ${times[$1]}) <(printf '%s\n' ${times[bare]}) |
        awk '{ printf "%.4f\n", $1 / $2 }' | sort -n | awk '{ v[NR] = $1 } END {
        printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# shellcheck disable=SC2086
bare_median="$(median ${times[bare]})"
# shellcheck disable=SC2086
bare_cpu="$(median ${cpus[bare]})"
for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    m="$(median ${times[$c]})"
    # shellcheck disable=SC2086
    mc="$(median ${cpus[$c]})"
    # shellcheck disable=SC2086
    sorted="$(printf '%s\n' ${times[$c]} | sort -n | tr '\n' ' ')"
    awk -v c="$c" -v m="$m" -v b="$bare_median" -v mc="$mc" -v bc="$bare_cpu" -v all="$sorted" \
        -v rr="$(ratio_median "$c")" \
        'BEGIN { printf "%-14s median %5.0f ms %5.2f x bare (per round %s x) | CPU %4.0f ms %5.2f x bare   (%s)\n",
                 c, m, m / b, rr, mc, mc / bc, all }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
