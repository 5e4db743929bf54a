#!/usr/bin/env bash
# desktop-file-validate and appstreamcli over the menu entry and the metainfo.
set -euo pipefail
dir="$1"
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
desktop-file-validate "$dir/com.veltra.Cashier.desktop"
appstreamcli validate --no-net "$dir/com.veltra.Cashier.metainfo.xml"
echo "desktop files: ok"
