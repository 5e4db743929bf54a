#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes of
# it (the .clang-format at the root). Skipped (77) without clang-format or
# outside a git checkout, which lists the files.
set -uo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root" || exit 1
command -v clang-format >/dev/null 2>&1 || { echo "clang-format not found"; exit 77; }
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
    grep -v '^third_party/' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "clang-format -i the files above" >&2
    exit 1
fi
echo "format: ${#files[@]} files as clang-format makes them"
