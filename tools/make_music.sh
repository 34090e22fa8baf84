#!/usr/bin/env bash
# Makes the game's music in content/sounds/ from the scores in tools/music/tracks.py: the menu
# (music_menu.ogg), the town (music_gameplay.ogg) and the countryside (music_country.ogg), each a
# piece of about two minutes that loops without a seam.
#
# For each track: the score writes MIDI holding the piece three times; fluidsynth renders it
# with Debian's General MIDI soundfont (chorus off, its one free-running modulation, so every
# pass renders alike); sox evens out the peaks over the whole render; tools/music/loop.py cuts
# the middle pass; sox sets the loudness to an RMS of -18 dBFS (about -16 LUFS for this mix);
# oggenc writes Ogg Vorbis at quality 3, 48 kHz stereo. The durations and levels are listed in
# content/README.md, and a test holds the files to that table.
#
# The tracks are this project's own work (see content/sounds/LICENSE.md); the .ogg files are
# committed, so nothing else needs these tools.
#
# usage: tools/make_music.sh [OUT_DIR [NAME...]]   (default: content/sounds next to this script)
# Needs: python3, fluidsynth, fluid-soundfont-gm, sox, vorbis-tools (scripts/setup).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../content/sounds"}
shift || true
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for tool in python3 fluidsynth sox oggenc; do
  command -v "$tool" >/dev/null || { echo "make_music: $tool is not installed" >&2; exit 1; }
done
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
[ -f "$soundfont" ] || { echo "make_music: $soundfont is missing (fluid-soundfont-gm)" >&2; exit 1; }

target_rms=-18
python3 "$here/music/tracks.py" "$tmp" "$@"
for mid in "$tmp"/*.mid; do
  name=$(basename "$mid" .mid)
  fluidsynth -ni -q -o synth.chorus.active=0 -R 1 -g 0.5 -r 48000 -O s16 \
    -F "$tmp/$name.full.wav" "$soundfont" "$mid" >/dev/null
  # Bring the whole render near the target, then a gentle compressor takes the top off the
  # loudest hits (before the cut, so its state is the same on both sides of the loop point).
  rms=$(sox "$tmp/$name.full.wav" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  # 6 dB under the target first, so nothing clips on the way; the compressor gives it back.
  sox -R "$tmp/$name.full.wav" "$tmp/$name.comp.wav" \
    gain "$(awk "BEGIN{print $target_rms - 6 - $rms}")" compand 0.002,0.08 6:-18,-18,-6,-10 6 -18 0.002
  python3 "$here/music/loop.py" "$tmp/$name.comp.wav" "$(cat "$tmp/$name.loop")" "$tmp/$name.wav"
  rms=$(sox "$tmp/$name.wav" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  sox -R "$tmp/$name.wav" "$tmp/$name.final.wav" gain "$(awk "BEGIN{print $target_rms - $rms}")"
  oggenc -Q -q 3 --serial 1 -o "$out/$name.ogg" "$tmp/$name.final.wav"
  sox "$out/$name.ogg" -n stats 2>&1 | awk -v n="$name" \
    '/^RMS lev dB/ {r=$4} /^Pk lev dB/ {p=$4} /^Length s/ {l=$3} END {print n ": " l " s, RMS " r " dBFS, peak " p " dBFS"}'
done
ls -l "$out"/music_*.ogg
