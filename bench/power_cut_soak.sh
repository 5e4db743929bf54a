#!/usr/bin/env bash
# Long power-cut soak: the suite's power-cut test (a busy lounge day on the
# power-cut simulator, the power cut at a random moment in turn in each mode:
# nothing unflushed kept, a random subset of writes and renames kept, a torn
# last write) with 600 cuts per seed, for three seeds (or the numbers given).
# Usage: bench/power_cut_soak.sh [cuts] [seeds...]   (after a build with the
# default preset; needs /dev/fuse and Debian's fuse3, as root or with access)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cuts="${1:-600}"
shift || true
seeds=("$@")
((${#seeds[@]})) || seeds=(1 2 3)
export VELTRA_POWER_CUTS="$cuts" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false'
# QtTest stops a test function after 5 minutes unless told otherwise.
export QTEST_FUNCTION_TIMEOUT=7200000
for seed in "${seeds[@]}"; do
    echo "seed $seed:"
    start=$(date +%s)
    VELTRA_POWER_SEED="$seed" "$root/build/tests/tst_core_storage_power_cut" busyDayCutAtRandomMoments |
        grep -E "power cuts|start said|FAIL|Totals" || true
    echo "  $(($(date +%s) - start)) s"
done
