#!/usr/bin/env bash
# Runs one QtTest program under Wine with its log in a file, then shows the
# log: QtTest's own output does not reach a pipe from Wine.
set -u
log="$1"
shift
mkdir -p "$(dirname "$log")"
rm -f "$log"
"$(dirname "$0")/../../scripts/wine-run" "$@" -o "Z:${log//\//\\},txt"
rc=$?
cat "$log" 2>/dev/null
exit $rc
