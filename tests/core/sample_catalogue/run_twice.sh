#!/bin/sh
set -eu
tool="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
cd "$dir"
first="$("$tool" 2>/dev/null)"
echo "$first" | grep -q "Sample catalogue added: 11 items." || { echo "first run: $first"; exit 1; }
grep -q '"مأكولات":\["برغر","بطاطا مقلية","بيتزا"\]' veltra_gaming_backup.json || { echo "catalogue not stored"; exit 1; }
grep -rq 'مأكولات\\":\\"kitchen' "$XDG_CONFIG_HOME" || { echo "printers not stored"; exit 1; }
second="$("$tool" 2>/dev/null)"
echo "$second" | grep -q "nothing was changed" || { echo "second run: $second"; exit 1; }
# The same data folder options as the cashier: a fresh folder gets its own catalogue.
third="$("$tool" --data-dir "$dir/other place" 2>/dev/null)"
echo "$third" | grep -q "Sample catalogue added: 11 items." || { echo "--data-dir run: $third"; exit 1; }
test -f "$dir/other place/veltra_gaming_backup.json" || { echo "not stored in the --data-dir folder"; exit 1; }
