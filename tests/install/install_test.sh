#!/usr/bin/env bash
# Installs the build into a scratch prefix (DESTDIR), as an install outside Debian does (with
# the game's own copy of its fonts), and plays the installed game from there:
# a headless script and --validate from another working folder, the desktop entry and the
# AppStream metadata through their validators, and a wrong content folder refused cleanly.
# usage: install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
stage=$scratch/stage prefix=/usr
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"
root=$stage$prefix
exe=$root/games/tuktuk
[ -x "$exe" ] || fail "no $exe"
[ ! -e "$root/games/tuktuk-content-dir" ] || fail "the build tree's content marker was installed"
for f in share/tuktuk-town/scenes/gameplay.json share/applications/tuktuk-town.desktop \
         share/icons/hicolor/48x48/apps/tuktuk-town.png share/icons/hicolor/128x128/apps/tuktuk-town.png \
         share/icons/hicolor/256x256/apps/tuktuk-town.png share/icons/hicolor/scalable/apps/tuktuk-town.svg \
         share/metainfo/com.tuktuktown.game.metainfo.xml share/man/man6/tuktuk.6.gz \
         share/doc/tuktuk-town/copyright share/doc/tuktuk-town/fonts/LICENSE.DejaVu.txt share/doc/tuktuk-town/sounds/LICENSE.md \
         share/tuktuk-town/fonts/DejaVuSans.ttf; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
[ ! -e "$root/share/tuktuk-town/generator" ] || fail "the content generator was installed"
if grep -a -q -F "$(cd "$(dirname "$0")/../.." && pwd)/content" "$exe"; then
  fail "the installed binary holds the source tree's content path"
fi

# The installed game, run from elsewhere, finds the installed content and nothing else.
cd "$scratch"
out=$(env -u TUKTUK_CONTENT_DIR "$exe" --validate 2>&1) || fail "--validate failed: $out"
case "$out" in *"$root/share/tuktuk-town: no errors"*) ;; *) fail "validated the wrong content: $out" ;; esac
printf 'scene 3\nframes 5\nprint scene\n' |
  env -u TUKTUK_CONTENT_DIR "$exe" --headless --data-dir "$scratch/data" --seed 1 --script - \
    >"$scratch/session.out" 2>"$scratch/session.err" || fail "the headless session failed: $(cat "$scratch/session.err")"
grep -q '"build_index":3' "$scratch/session.out" ||
  fail "the session printed no scene: $(cat "$scratch/session.out")"
"$exe" --version | grep -q '^tuktuk [0-9]' || fail "--version"

# Wrong content places: one clear line naming the path, exit 2, the save untouched.
mkdir -p "$scratch/empty" && touch "$scratch/a-file"
before=$(sha256sum "$scratch/data/prefs.sqlite" | cut -d' ' -f1)
check_refused() {
  local what=$1; shift
  set +e
  err=$("$@" --headless --data-dir "$scratch/data" --script - </dev/null 2>&1 >/dev/null)
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "$what: exit $code, expected 2 ($err)"
  case "$err" in *"$scratch/"*) ;; *) fail "$what: the message does not name the path: $err" ;; esac
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$what: more than one line: $err"
}
check_refused "TUKTUK_CONTENT_DIR is a file" env TUKTUK_CONTENT_DIR="$scratch/a-file" "$exe"
check_refused "TUKTUK_CONTENT_DIR has no scenes" env TUKTUK_CONTENT_DIR="$scratch/empty" "$exe"
check_refused "--content has no scenes" "$exe" --content "$scratch/empty"
[ "$(sha256sum "$scratch/data/prefs.sqlite" | cut -d' ' -f1)" = "$before" ] || fail "the save changed"

# The desktop entry and the metadata pass their validators.
desktop-file-validate "$root/share/applications/tuktuk-town.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/com.tuktuktown.game.metainfo.xml" \
  >"$scratch/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream.log")"
echo "install test: ok ($root)"
