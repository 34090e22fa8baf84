#!/usr/bin/env bash
# The man page is well-formed for man(1), and it keeps up with the game both ways: every option
# `tuktuk --help` lists and every TUKTUK_ variable README.md names is described in it, and
# every option and TUKTUK_ variable it describes is one the game has.
# usage: manpage_test.sh TUKTUK MAN_PAGE SOURCE_DIR
set -euo pipefail
exe=$1 page=$2 src=$3
export LC_ALL=C  # one collation for sort and comm
fail() { echo "man page test: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "man page test: man (man-db) is not installed; skipped"; exit 0; }

# As lintian reads it: any message from groff is an error in the page.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reports: $warnings"

text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
options() { grep -o -E -- '(^|[ [|(])--[a-z][a-z-]*' | grep -o -E -- '--[a-z][a-z-]*' | sort -u; }
variables() { grep -o -E 'TUKTUK_[A-Z_]+' | sort -u; }
help_options=$("$exe" --help | options)
page_options=$(printf '%s\n' "$text" | options)
readme_vars=$(variables <"$src/README.md")
page_vars=$(printf '%s\n' "$text" | variables)
# The variables the game reads: getenv("TUKTUK_...") anywhere in its sources.
code_vars=$(grep -r -h -o -E 'getenv\("TUKTUK_[A-Z_]+"\)' "$src/app" "$src/game" "$src/platform" | variables)

missing=$(comm -23 <(printf '%s\n' "$help_options" "$readme_vars" | sort -u) \
                   <(printf '%s\n' "$page_options" "$page_vars" | sort -u))
[ -z "$missing" ] || fail "not described in $(basename "$page"): $(echo $missing)"
stale=$(comm -13 <(printf '%s\n' "$help_options" "$code_vars" | sort -u) \
                 <(printf '%s\n' "$page_options" "$page_vars" | sort -u))
[ -z "$stale" ] || fail "$(basename "$page") describes what the game no longer has: $(echo $stale)"
echo "man page test: ok"
