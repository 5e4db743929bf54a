#!/usr/bin/env bash
# The box and save goals as ratios that mean the same on a loaded machine:
# the two cases of each comparison run one right after the other, round after
# round (the first of the pair alternating), each in a process of its own, and
# each round gives its own ratio. Prints, per comparison, the median of the
# per-round ratios (wall and CPU time), their range, and the goal.
#
#   put/raw      BM_BoxPutUtf8AppendOnly / BM_RawAppend          goal <= 1.5
#   SQLite/put   BM_SqlitePut / BM_BoxPut (one key put again and
#                again, both from a QString)                      goal >= 3
#   save/floor   BM_FullSave / BM_RawFloorWithMainFlush          goal <= 2
#   open/crc32   BM_Crc32 / BM_BoxOpen (time for the same 20 MB,
#                i.e. the open's throughput over zlib crc32's)    goal >= 1
#   escpos/pdf   BM_Bill60LinesEscPos / BM_Bill60LinesPdf (the
#                same bill to thermal bytes and to PDF)           goal <= 1
#
# Usage: bench/ratios.sh [rounds, default 9] [comparison name filter]
#        (after a default-preset build; BUILD=<other build folder> for another)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-9}"
only="${2:-}"
build="${BUILD:-$root/build}"
box="$build/bench/box_bench"
save="$build/bench/save_bench"
thermal="$build/bench/thermal_bench"
for program in "$box" "$save" "$thermal"; do
    [[ -x "$program" ]] || { echo "no $program: build the default preset first" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

# Each comparison: name, program, numerator, denominator, goal (le or ge), limit.
comparisons=(
    "put/raw-10KB|$box|BM_BoxPutUtf8AppendOnly/10|BM_RawAppend/10|le|1.5"
    "put/raw-200KB|$box|BM_BoxPutUtf8AppendOnly/200|BM_RawAppend/200|le|1.5"
    "SQLite/put-10KB|$box|BM_SqlitePut/10|BM_BoxPut/10|ge|3"
    "SQLite/put-200KB|$box|BM_SqlitePut/200|BM_BoxPut/200|ge|3"
    "save/floor|$save|BM_FullSave|BM_RawFloorWithMainFlush|le|2"
    "open/crc32|$box|BM_Crc32|BM_BoxOpen|ge|1"
    "escpos/pdf|$thermal|BM_Bill60LinesEscPos|BM_Bill60LinesPdf|le|1"
)

# regex_quote <text>: the text as a regular expression matching itself
regex_quote() {
    printf '%s\n' "$1" | sed -e 's/[].[*^$]/\\&/g'
}

# measure <program> <benchmark>: "wall cpu" of one case, the median of three
# repetitions in one process, in the benchmark's own unit.
measure() {
    local filter
    # The name may go on with "/iterations:N" or "/real_time".
    filter="^$(regex_quote "$2")(/.*)?\$"
    "$1" --benchmark_filter="$filter" --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, -v want="\"$2" 'index($1, want) == 1 && $1 ~ /_median"$/ &&
            (substr($1, length(want) + 1, 1) == "/" || substr($1, length(want) + 1, 1) == "_") {
                print $3, $4; found = 1; exit }
            END { if (!found) print "nan nan" }'
}

# median of the values on stdin, one a line
median() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
declare -A walls cpus
for ((r = 0; r < rounds; ++r)); do
    for c in "${comparisons[@]}"; do
        IFS='|' read -r name program top bottom _ _ <<<"$c"
        [[ -n "$only" && "$name" != *"$only"* ]] && continue
        # The pair runs back to back, in turn first and second.
        if ((r % 2 == 0)); then
            a="$(measure "$program" "$top")"
            b="$(measure "$program" "$bottom")"
        else
            b="$(measure "$program" "$bottom")"
            a="$(measure "$program" "$top")"
        fi
        read -r aw ac <<<"$a"
        read -r bw bc <<<"$b"
        walls[$name]+="$(awk -v x="$aw" -v y="$bw" 'BEGIN { printf "%.4f", x / y }') "
        cpus[$name]+="$(awk -v x="$ac" -v y="$bc" 'BEGIN { printf "%.4f", x / y }') "
    done
done

printf '%-18s %-22s %-22s %s\n' comparison "wall: median (range)" "CPU: median (range)" goal
for c in "${comparisons[@]}"; do
    IFS='|' read -r name _ _ _ goal limit <<<"$c"
    [[ -n "$only" && "$name" != *"$only"* ]] && continue
    # shellcheck disable=SC2086
    wm="$(printf '%s\n' ${walls[$name]} | median)"
    # shellcheck disable=SC2086
    cm="$(printf '%s\n' ${cpus[$name]} | median)"
    # shellcheck disable=SC2086
    wr="$(printf '%s\n' ${walls[$name]} | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 }
        END { printf "%.2f-%.2f", lo, hi }')"
    # shellcheck disable=SC2086
    cr="$(printf '%s\n' ${cpus[$name]} | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 }
        END { printf "%.2f-%.2f", lo, hi }')"
    verdict="$(awk -v m="$wm" -v g="$goal" -v l="$limit" 'BEGIN {
        ok = (g == "le") ? (m <= l) : (m >= l)
        printf "%s %s %s: %s", (g == "le") ? "<=" : ">=", l, "(wall)", ok ? "met" : "NOT met" }')"
    printf '%-18s %-22s %-22s %s\n' "$name" "$(printf '%.2f (%s)' "$wm" "$wr")" \
        "$(printf '%.2f (%s)' "$cm" "$cr")" "$verdict"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
