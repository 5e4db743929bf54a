#!/usr/bin/env bash
# Long kill-and-restart soak: the suite's kill test with 1,000 rounds (or the
# number given). Each round starts the saving child process, kills it with
# SIGKILL at a random moment and checks that the restart loads a complete
# state no older than the last save that had finished.
# Usage: bench/kill_soak.sh [rounds]   (after a build with the default preset)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-1000}"
export VELTRA_KILL_ROUNDS="$rounds" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=false'
exec "$root/build/tests/tst_core_storage_kill_restart" killAndRestart
