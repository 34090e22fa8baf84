#!/usr/bin/env bash
# Makes the game's two looping music tracks in content/sounds/ with sox alone: a calm menu
# loop and a livelier gameplay loop, each a few bars of plucked chords over a bass and a light
# beat, cut to whole bars so they loop without a seam, saved as Ogg Vorbis (mono, 22.05 kHz).
# The tracks are this project's own work (see content/sounds/LICENSE.md); the .ogg files are
# committed, so nothing else needs sox.
#
# usage: tools/make_music.sh [OUT_DIR]      (default: content/sounds next to this script)
# Needs: sox with its Ogg Vorbis format (Debian: sox, libsox-fmt-base).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../content/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
command -v sox >/dev/null || { echo "make_music: sox is not installed" >&2; exit 1; }

# note NAME SECONDS FREQ...: one plucked chord (several strings at once).
note() {
  local name=$1 len=$2
  shift 2
  local parts=()
  for f in "$@"; do parts+=(pluck "$f"); done
  sox -n -r 22050 -c 1 "$tmp/$name.wav" synth "$len" "${parts[@]}" fade 0 "$len" 0.05 gain -12
}

# track NAME BEAT_SECONDS CHORD... where CHORD is "f1 f2 f3" (Hz), one chord per beat, plus a
# bass an octave below its root and a soft tick on every beat.
track() {
  local name=$1 beat=$2
  shift 2
  local i=0 files=()
  for chord in "$@"; do
    # shellcheck disable=SC2086
    note "$name-c$i" "$beat" $chord
    local root=${chord%% *}
    sox -n -r 22050 -c 1 "$tmp/$name-b$i.wav" synth "$beat" sine "$(awk "BEGIN{print $root/2}")" \
      fade 0 "$beat" 0.08 gain -16
    sox -n -r 22050 -c 1 "$tmp/$name-t$i.wav" synth 0.04 noise lowpass 3000 gain -26 pad 0 \
      "$(awk "BEGIN{print $beat-0.04}")"
    sox -m "$tmp/$name-c$i.wav" "$tmp/$name-b$i.wav" "$tmp/$name-t$i.wav" "$tmp/$name-m$i.wav"
    files+=("$tmp/$name-m$i.wav")
    i=$((i + 1))
  done
  sox "${files[@]}" "$tmp/$name.wav"
  sox "$tmp/$name.wav" -r 22050 -c 1 -C 3 "$out/$name.ogg" norm -6
}

# Menu: slow, C major - A minor - F major - G major, twice.
C="261.63 329.63 392.00"; Am="220.00 261.63 329.63"; F="174.61 220.00 261.63"; G="196.00 246.94 293.66"
track music_menu 0.75 "$C" "$C" "$Am" "$Am" "$F" "$F" "$G" "$G" "$C" "$C" "$Am" "$Am" "$F" "$G" "$C" "$C"
# Gameplay: quicker, D major - B minor - G major - A major with passing chords.
D="293.66 369.99 440.00"; Bm="246.94 293.66 369.99"; G2="196.00 246.94 293.66"; A="220.00 277.18 329.63"
track music_gameplay 0.4 "$D" "$D" "$A" "$D" "$Bm" "$Bm" "$A" "$Bm" "$G2" "$G2" "$D" "$G2" "$A" "$A" "$D" "$A" \
  "$D" "$D" "$A" "$D" "$Bm" "$Bm" "$A" "$Bm" "$G2" "$D" "$A" "$A" "$D" "$D" "$D" "$D"
ls -l "$out"/music_*.ogg
