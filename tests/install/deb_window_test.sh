#!/usr/bin/env bash
# The game unpacked from the two .debs (by install.deb) opens its window and draws the main
# menu with the font of Debian's font package: the packages carry no font of their own.
# usage: deb_window_test.sh UNPACKED_ROOT SCRATCH_DIR      (run under xvfb-run)
set -euo pipefail
root=$1 scratch=$2
exe=$root/usr/games/tuktuk
if [ ! -x "$exe" ]; then
  echo "deb window test: no unpacked game at $exe (install.deb makes it); skipped"
  exit 77
fi
rm -rf "$scratch" && mkdir -p "$scratch"
fail() { echo "deb window test: $*" >&2; [ -f "$scratch/out.log" ] && cat "$scratch/out.log" >&2; exit 1; }
printf 'scene 1\nwait 1\nscreenshot %s\n' "$scratch/menu.png" >"$scratch/menu.tts"
env -u TUKTUK_CONTENT_DIR XDG_DATA_HOME="$scratch/xdg" \
  "$exe" --data-dir "$scratch/data" --script "$scratch/menu.tts" >"$scratch/out.log" 2>&1 ||
  fail "the game did not run its script"
grep -q "UI font: /usr/share/fonts/truetype/" "$scratch/data/tuktuk.log" ||
  fail "the texts were not drawn with a system font: $(grep 'font' "$scratch/data/tuktuk.log" || true)"
[ "$(stat -c %s "$scratch/menu.png" 2>/dev/null || echo 0)" -gt 10000 ] || fail "no picture of the menu"
echo "deb window test: ok ($scratch/menu.png)"
