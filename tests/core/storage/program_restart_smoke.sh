#!/usr/bin/env bash
# The program itself, twice, in an empty folder: the first run must create the
# box folders, the main file and an emergency file; the second must come back
# with the same state, a running session clock going on from its stored time.
set -euo pipefail
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/config"
export XDG_CONFIG_HOME="$work/config" HOME="$work" QT_QPA_PLATFORM=offscreen
cd "$work/run"

run_until() { # run the program until the file in $1 satisfies the check in $2, then SIGTERM it
    "$program" >>"$work/log.txt" 2>&1 &
    local pid=$!
    for _ in $(seq 1 100); do
        if python3 -c "$2" "$1" 2>/dev/null; then break; fi
        sleep 0.1
    done
    kill -TERM "$pid"
    wait "$pid"
}

run_until veltra_gaming_backup.json 'import sys,os; sys.exit(0 if os.path.exists(sys.argv[1]) else 1)'
test -d data
first_dir="$(ls -d safe_data_*)"
ls emergency_backup_*.json >/dev/null
# The boxes were closed by the program itself at the end: no lock is left.
grep -q "تم إغلاق جميع الصناديق" "$work/log.txt"
! ls "$first_dir"/*.lock >/dev/null 2>&1
first_boxes="$(cd "$first_dir" && ls ./*.box)"
test -n "$first_boxes"
# The final save at the end is the emergency document.
python3 - <<'PY'
import json
w = json.load(open("veltra_gaming_backup.json"))
d = w["data"]
assert d["emergencySave"] is True, d.keys()
assert len(d["devices"]) == 30, len(d["devices"])
PY

# A session left running at 100 s, saved as the newest copy.
python3 - <<'PY'
import json, time
w = json.load(open("veltra_gaming_backup.json"))
d = w["data"]
d["devices"]["Arabia 2"]["isRunning"] = True
d["devices"]["Arabia 2"]["elapsedTime"] = 100
d["devices"]["Arabia 2"]["notes"] = "restart smoke"
w["timestamp"] = int(time.time() * 1000)
open("veltra_gaming_backup.json", "w").write(json.dumps(w, ensure_ascii=False, separators=(",", ":")))
# Newest by the save counter too, as a save of the program would be.
o = json.load(open("veltra_save_order.json"))
o["last"] += 1
o["copies"][str(w["timestamp"])] = o["last"]
open("veltra_save_order.json", "w").write(json.dumps(o))
PY
sleep 0.1

# Second run: the clock runs on, so a later save holds more than 100 s.
run_until veltra_gaming_backup.json '
import json, sys
d = json.load(open(sys.argv[1]))["data"]["devices"]["Arabia 2"]
sys.exit(0 if d["elapsedTime"] >= 102 else 1)'
python3 - <<'PY'
import json
d = json.load(open("veltra_gaming_backup.json"))["data"]
a = d["devices"]["Arabia 2"]
assert a["isRunning"] is True and a["elapsedTime"] >= 102, a
assert a["notes"] == "restart smoke", a
assert len(d["devices"]) == 30
PY
ls -d safe_data_* | wc -l | grep -qx 1 # the first run's folder was removed
# ...after its box files were carried into the second run's folder.
second_dir="$(ls -d safe_data_*)"
test "$second_dir" != "$first_dir"
for box in $first_boxes; do
    test -f "$second_dir/$box" || { echo "not carried over: $box" >&2; exit 1; }
done
echo "program restart smoke: ok"
