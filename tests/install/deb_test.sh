#!/usr/bin/env bash
# Builds the .deb with CPack and reads it back: the files a player needs are in it, and its
# dependencies were worked out from the libraries the game links.
# usage: deb_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "deb test: $*" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) || fail "cpack: $(tail -20 "$scratch/cpack.log")"
deb=$(ls "$scratch"/tuktuk-town_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no tuktuk-town_*.deb in $scratch"
info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for lib in libsdl2 libopenal libepoxy libsqlite3 libbullet; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
files=$(dpkg-deb -c "$deb")
for f in ./usr/bin/tuktuk ./usr/share/tuktuk-town/scenes/gameplay.json \
         ./usr/share/applications/tuktuk-town.desktop ./usr/share/metainfo/com.tuktuktown.game.metainfo.xml; do
  printf '%s\n' "$files" | grep -q " $f\$" || fail "the package lacks $f"
done
echo "deb test: ok ($(basename "$deb"))"
