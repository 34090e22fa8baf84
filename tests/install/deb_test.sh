#!/usr/bin/env bash
# Builds the two .debs with one cpack run and reads them back: what goes in which package,
# their versions and dependencies, the documents Debian wants, no copied fonts, and what makes
# two builds of one commit give the same bytes (fixed times, sorted members, no build paths in
# the binary). lintian and hardening-check judge them too when they are installed.
# Leaves the packages, and both unpacked into SCRATCH_DIR/root, for the tests after it.
# usage: deb_test.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR RELEASE_CHECKS
#   RELEASE_CHECKS 1: an optimised build, hardened and free of build paths (checked); 0: not
set -euo pipefail
src=$1 build=$2 scratch=$3 release=${4:-1}
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "deb test: $*" >&2; exit 1; }
has() { printf '%s\n' "$1" | grep -q -x -F -- "$2"; }

# A fixed time, unlike the commit's, shows that every timestamp comes from it.
epoch=1700000000
(cd "$build" && SOURCE_DATE_EPOCH=$epoch cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
  fail "cpack: $(tail -20 "$scratch/cpack.log")"
mapfile -t debs < <(cd "$scratch" && ls -- *.deb 2>/dev/null)
[ "${#debs[@]}" -eq 2 ] || fail "expected two .debs, got: ${debs[*]:-none}"
game=$(ls "$scratch"/tuktuk-town_*_amd64.deb 2>/dev/null || true)
data=$(ls "$scratch"/tuktuk-town-data_*_all.deb 2>/dev/null || true)
[ -n "$game" ] && [ -n "$data" ] || fail "expected tuktuk-town_*_amd64.deb and tuktuk-town-data_*_all.deb: ${debs[*]}"

field() { dpkg-deb -f "$1" "$2"; }
version=$(field "$game" Version)
[ "$(field "$data" Version)" = "$version" ] || fail "versions differ: $version, $(field "$data" Version)"
[ "$(field "$data" Architecture)" = all ] || fail "the data package is not Architecture: all"
depends=$(field "$game" Depends)
case "$depends" in *"tuktuk-town-data (= $version)"*) ;; *) fail "the game does not depend on tuktuk-town-data (= $version): $depends" ;; esac
for lib in libsdl2 libopenal libepoxy libsqlite3 libbullet; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
case "$(field "$data" Depends)" in *fonts-dejavu-core*) ;; *) fail "the data package does not depend on fonts-dejavu-core" ;; esac
for pkg in "$game" "$data"; do
  [ "$(field "$pkg" Section)" = games ] || fail "$(basename "$pkg"): section is not games"
done

# Which files go where.
game_files=$(dpkg-deb -c "$game" | awk '{print $6}')
data_files=$(dpkg-deb -c "$data" | awk '{print $6}')
for f in ./usr/games/tuktuk ./usr/share/applications/tuktuk-town.desktop \
         ./usr/share/metainfo/com.tuktuktown.game.metainfo.xml ./usr/share/man/man6/tuktuk.6.gz \
         ./usr/share/icons/hicolor/128x128/apps/tuktuk-town.png \
         ./usr/share/doc/tuktuk-town/copyright ./usr/share/doc/tuktuk-town/changelog.Debian.gz; do
  has "$game_files" "$f" || fail "tuktuk-town lacks $f"
done
for f in ./usr/share/tuktuk-town/scenes/gameplay.json ./usr/share/tuktuk-town/icons/tuktuk-town-128.png \
         ./usr/share/doc/tuktuk-town-data/copyright ./usr/share/doc/tuktuk-town-data/changelog.Debian.gz; do
  has "$data_files" "$f" || fail "tuktuk-town-data lacks $f"
done
if printf '%s\n' "$game_files" | grep -q '^\./usr/share/tuktuk-town/'; then fail "content in the game package"; fi
if printf '%s\n' "$game_files" "$data_files" | grep -i -E '\.(ttf|otf)$|licen[cs]e|copying'; then
  fail "a font or a licence file is packaged (fonts come from Debian's font packages, licences are in copyright)"
fi

# Unpacked together, as apt would install them.
root=$scratch/root
dpkg-deb -x "$game" "$root" && dpkg-deb -x "$data" "$root"
head -n 1 "$root/usr/share/doc/tuktuk-town/copyright" |
  grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable (DEP-5)"
newest=$(zcat "$root/usr/share/doc/tuktuk-town/changelog.Debian.gz" | head -n 1)
case "$newest" in "tuktuk-town ($version) "*) ;; *) fail "the changelog's newest entry is not $version: $newest (add one to dist/changelog)" ;; esac
for gz in "$root/usr/share/man/man6/tuktuk.6.gz" "$root/usr/share/doc/tuktuk-town/changelog.Debian.gz"; do
  # gzip -n: no file name (flag bit 3) and a zero time in the header.
  read -r flags t0 t1 t2 t3 < <(od -An -tu1 -j3 -N5 "$gz")
  [ $((flags & 8)) -eq 0 ] && [ "$t0$t1$t2$t3" = 0000 ] || fail "$(basename "$gz") keeps a name or a time (gzip -n)"
done

# Reproducible: every member's time is SOURCE_DATE_EPOCH, members are sorted, no build paths.
for pkg in "$game" "$data"; do
  name=$(basename "$pkg")
  listing=$(TZ=UTC tar -tvf <(dpkg-deb --fsys-tarfile "$pkg") --full-time --numeric-owner)
  stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  odd=$(printf '%s\n' "$listing" | grep -v -F " $stamp " || true)
  [ -z "$odd" ] || fail "$name: members not dated SOURCE_DATE_EPOCH ($stamp): $(printf '%s\n' "$odd" | head -3)"
  owners=$(printf '%s\n' "$listing" | awk '{print $2}' | sort -u)
  [ "$owners" = 0/0 ] || fail "$name: members not owned by root: $owners"
  members=$(printf '%s\n' "$listing" | awk '{print $6}')
  [ "$members" = "$(printf '%s\n' "$members" | LC_ALL=C sort)" ] || fail "$name: members are not sorted"
done
binary=$root/usr/games/tuktuk
if [ "$release" = 1 ]; then
  for dir in "$src" "$build" "$(cd "$build" && pwd -P)"; do
    if grep -a -q -F "$dir" "$binary"; then fail "the packaged binary holds the build path $dir"; fi
  done
  host=$(hostname)
  if [ "${#host}" -ge 6 ] && grep -a -q -F "$host" "$binary"; then
    fail "the packaged binary holds this machine's name ($host)"
  fi
fi

# Debian's own checks, when they are installed (scripts/setup installs both).
if command -v lintian >/dev/null; then
  lintian --display-info "$game" "$data" >"$scratch/lintian.log" 2>&1 || true
  # Errors, warnings and (in what ships, the optimised build) misspellings fail; other notes
  # are shown to be looked at. A debug build keeps strings of the libraries compiled into it
  # that optimisation drops (nlohmann-json's "dimentional"), and the texts of the game's own
  # that are spelled as the game spells them ("... DOLLARS REWARD RECIEVED") whole.
  bad='^[EW]: '
  [ "$release" = 1 ] && bad='^[EW]: |^I: .*spelling-error'
  if grep -E "$bad" "$scratch/lintian.log"; then
    fail "lintian reports the problems above (full report: $scratch/lintian.log)"
  fi
  grep -E '^[IP]: ' "$scratch/lintian.log" | sed 's/^/deb test: lintian note: /' || true
else
  echo "deb test: lintian is not installed; its check is skipped"
fi
if [ "$release" != 1 ]; then
  echo "deb test: not an optimised build; hardening and build paths are not checked"
elif command -v hardening-check >/dev/null; then
  # Debian 12's C runtime start files (Scrt1.o, crti.o, crtn.o from libc6-dev) carry no CET
  # marks, so no program linked on it is marked, however it is compiled: the control-flow
  # line is left out here.
  hardening-check --nocfprotection "$binary" >"$scratch/hardening.log" 2>&1 ||
    fail "hardening-check: $(cat "$scratch/hardening.log")"
else
  echo "deb test: hardening-check (devscripts) is not installed; its check is skipped"
fi
echo "deb test: ok ($(basename "$game"), $(basename "$data"))"
