#!/usr/bin/env bash
# add / list / remove through the tool, in a throw-away configuration folder.
set -euo pipefail
tool="$1"
export XDG_CONFIG_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
# The most open umask: the modes must not come from it.
umask 000
file="$XDG_CONFIG_HOME/Veltra/VeltraCashier/accounts.json"
fail() { echo "FAIL: $*"; exit 1; }

[[ -z "$("$tool" list)" ]] || fail "list of no accounts is not empty"
printf 'first-pass\n' | "$tool" add ali >/dev/null
printf 'other\n' | "$tool" add "سارة" >/dev/null
[[ "$("$tool" list)" == $'ali\nسارة' ]] || fail "list after two adds: $("$tool" list)"
grep -q 'first-pass' "$file" && fail "the password is readable in $file"
grep -q 'argon2id' "$file" || fail "no Argon2id verifier in $file"
[[ "$(stat -c %a "$file")" == 600 ]] || fail "accounts file is readable by others"
for dir in "$XDG_CONFIG_HOME/Veltra" "$XDG_CONFIG_HOME/Veltra/VeltraCashier"; do
    [[ "$(stat -c %a "$dir")" == 700 ]] || fail "the tool made $dir $(stat -c %a "$dir"), not 700"
done
printf 'second-pass\n' | "$tool" add ali | grep -q replaced || fail "re-adding does not replace"
[[ "$("$tool" list | wc -l)" == 2 ]] || fail "re-adding duplicated the account"
printf '\n' | "$tool" add bob >/dev/null 2>&1 && fail "an empty password was accepted"
printf 'x\n' | "$tool" add ' bob' >/dev/null 2>&1 && fail "a name with a blank was accepted"
printf ' x\n' | "$tool" add bob >/dev/null 2>&1 && fail "a password with a leading blank was accepted"
# Roles: a cashier is marked, re-adding without --role keeps the role.
printf 'c-pass\n' | "$tool" add "نور" --role cashier >/dev/null
grep -q '"role": "cashier"' "$file" || fail "no cashier role in $file"
[[ "$("$tool" list | tail -1)" == "نور (cashier)" ]] || fail "list of a cashier: $("$tool" list)"
printf 'c-pass2\n' | "$tool" add "نور" >/dev/null
[[ "$("$tool" list | tail -1)" == "نور (cashier)" ]] || fail "re-adding dropped the cashier role"
printf 'c-pass3\n' | "$tool" add "نور" --role owner >/dev/null
[[ "$("$tool" list | tail -1)" == "نور" ]] || fail "--role owner did not make an owner"
printf 'x\n' | "$tool" add bob --role admin >/dev/null 2>&1 && fail "an unknown role was accepted"
"$tool" list | grep -q bob && fail "an account with an unknown role was added"
"$tool" remove "نور" >/dev/null
"$tool" remove ali >/dev/null
[[ "$("$tool" list)" == "سارة" ]] || fail "remove left: $("$tool" list)"
"$tool" remove ali >/dev/null 2>&1 && fail "removing a missing account succeeded"
"$tool" frobnicate >/dev/null 2>&1 && fail "an unknown command succeeded"
echo ok
