#!/usr/bin/env bash
# The man page is well-formed for man(1), and it keeps up with the game: every option that
# `tuktuk --help` lists and every TUKTUK_ variable README.md names is described in it.
# usage: manpage_test.sh TUKTUK MAN_PAGE README
set -euo pipefail
exe=$1 page=$2 readme=$3
fail() { echo "man page test: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "man page test: man (man-db) is not installed; skipped"; exit 0; }

# As lintian reads it: any message from groff is an error in the page.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reports: $warnings"

text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
missing=()
for opt in $("$exe" --help | grep -o -E -- '(^|[ [|])--?[a-z][a-z-]*' | grep -o -E -- '--?[a-z][a-z-]*' | sort -u); do
  printf '%s\n' "$text" | grep -q -F -- "$opt" || missing+=("$opt")
done
for var in $(grep -o -E 'TUKTUK_[A-Z_]+' "$readme" | sort -u); do
  printf '%s\n' "$text" | grep -q -F -- "$var" || missing+=("$var")
done
[ ${#missing[@]} -eq 0 ] || fail "not described in $(basename "$page"): ${missing[*]}"
echo "man page test: ok"
