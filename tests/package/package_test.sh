#!/usr/bin/env bash
# Builds the Debian package as a fresh clone would: a copy of the source tree
# (the files git knows, no build folder) in which only scripts/package runs.
# Then unpacks it into a scratch root and checks what a fresh machine would
# get: the programs under /usr/bin answering --version and --help,
# dependencies found from the linked libraries, the menu entry, icons and
# metainfo passing their validators, nothing outside /usr, and the program
# starting from there with its data in the folder it is given.
set -euo pipefail
build="$1"
version="$2"
source="$3"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli git; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
# Inside the build folder, so that a compiler cache keyed on paths under a
# common base folder serves the copy too.
work="$(mktemp -d "$build/package-test.XXXXXX")"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

tree="$work/tree"
mkdir -p "$tree"
# Committed or not, as long as git would take them; never a build folder.
git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$tree" -xf -
[[ -x "$tree/scripts/package" ]] || { echo "package: the copy has no scripts/package"; exit 1; }
# The receipt font package that scripts/deps fetches with npm, when this tree
# has it already (the test does not reach the network for it).
if [[ -d "$source/third_party/npm" ]]; then
    mkdir -p "$tree/third_party"
    cp -a "$source/third_party/npm" "$tree/third_party/"
fi
(cd "$tree" && scripts/package) >"$work/package.log" 2>&1 ||
    { tail -n 60 "$work/package.log"; echo "package: scripts/package failed on a fresh tree"; exit 1; }
deb="$tree/build/package/veltra-cashier_${version}_$(dpkg --print-architecture).deb"
test -f "$deb" || { ls "$tree/build/package"; echo "no package at $deb"; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }

# Control fields: the name, the version, and dependencies computed from the
# libraries the programs link.
[[ "$(dpkg-deb -f "$deb" Package)" == veltra-cashier ]] || fail "wrong package name"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "wrong version"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libqt6multimedia6 libsodium23 libcups2 libcairo2 \
    libpangocairo libisal2 libc6 fonts-noto-color-emoji; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# The single-instance socket is spoken to directly: no network stack.
[[ "$depends" != *libqt6network6* ]] || fail "Depends has libqt6network6: $depends"

# Contents: only under /usr, owned by root, the four programs and the desktop files.
dpkg-deb -c "$deb" >"$work/contents.txt"
if awk '{print $6}' "$work/contents.txt" | grep -v -E '^\./(usr(/.*)?)?$'; then
    fail "files outside /usr"
fi
if awk '{print $2}' "$work/contents.txt" | grep -v -x 'root/root'; then
    fail "files not owned by root"
fi
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in veltra-cashier veltra-account veltra-box veltra-sample-catalogue; do
    test -x "$root/usr/bin/$program" || fail "missing /usr/bin/$program"
done
desktop-file-validate "$root/usr/share/applications/com.veltra.Cashier.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.veltra.Cashier.metainfo.xml" >/dev/null
grep -qx 'Exec=veltra-cashier --user-data' "$root/usr/share/applications/com.veltra.Cashier.desktop" ||
    fail "the menu entry does not use the user's data folder"
for size in 16 22 24 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/veltra-cashier.png"
    test -f "$icon" || fail "missing icon $icon"
    file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $icon is not ${size}px"
done
test -f "$root/usr/share/icons/hicolor/scalable/apps/veltra-cashier.svg" || fail "missing SVG icon"
# Stripped programs that need nothing from the build tree.
for elf in "$root/usr/bin/veltra-cashier" "$root"/usr/lib/veltra-cashier/*.so; do
    if readelf -d "$elf" | grep -E 'RPATH|RUNPATH'; then
        fail "$elf still points at a library path"
    fi
done
# The printing and sound libraries, which the program opens once its window is up.
for lib in veltra-printing veltra-sound; do
    test -f "$root/usr/lib/veltra-cashier/lib$lib.so" || fail "missing /usr/lib/veltra-cashier/lib$lib.so"
done

# The unpacked program answers from there, without a screen.
"$root/usr/bin/veltra-cashier" --version | grep -qx "veltra-cashier $version" || fail "--version"
"$root/usr/bin/veltra-cashier" --help | grep -q -- '--data-dir <DIR>' || fail "--help"

# ...and starts offscreen with its data where it is told.
mkdir -p "$work/home" "$work/start"
(
    cd "$work/start"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/share" \
        QT_QPA_PLATFORM=offscreen
    exec "$root/usr/bin/veltra-cashier" --user-data >"$work/run.log" 2>&1
) &
pid=$!
data="$work/home/share/Veltra/VeltraCashier"
for _ in $(seq 1 200); do
    [[ -f "$data/veltra_gaming_backup.json" ]] &&
        grep -q "$root/usr/lib/veltra-cashier/libveltra-printing.so" "/proc/$pid/maps" &&
        grep -q "$root/usr/lib/veltra-cashier/libveltra-sound.so" "/proc/$pid/maps" && break
    sleep 0.1
done
grep -q "$root/usr/lib/veltra-cashier/libveltra-printing.so" "/proc/$pid/maps" ||
    { cat "$work/run.log"; fail "the unpacked program did not open its printing library"; }
grep -q "$root/usr/lib/veltra-cashier/libveltra-sound.so" "/proc/$pid/maps" ||
    { cat "$work/run.log"; fail "the unpacked program did not open its sound library"; }
kill -TERM "$pid"
wait "$pid" || { cat "$work/run.log"; fail "the unpacked program did not end cleanly"; }
pid=""
test -f "$data/veltra_gaming_backup.json" || { cat "$work/run.log"; fail "no data in $data"; }
[[ -z "$(ls -A "$work/start")" ]] || fail "the start folder is not empty: $(ls -A "$work/start")"
echo "package: ok ($(du -h "$deb" | cut -f1) $(basename "$deb"))"
