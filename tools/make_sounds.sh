#!/usr/bin/env bash
# Regenerates the game's sound clips in content/sounds/ from synthesis (sox, and the passengers'
# babble of tools/voice/babble.py) and from short scores in tools/music/ rendered by fluidsynth
# with Debian's General MIDI soundfont (the chime and the fanfare). Every clip is a short
# 22.05 kHz mono 16-bit PCM WAV, so the repository stays small and the clip lengths the game
# reads from the headers stay stable. The output is the same byte for byte on every run.
#
# usage: tools/make_sounds.sh [OUT_DIR]      (default: content/sounds next to this script)
# Needs: sox, fluidsynth, fluid-soundfont-gm, python3 (scripts/setup installs them).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../content/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOX_OPTS="-R"  # repeatable: the same clips, byte for byte, on every run

for tool in sox fluidsynth python3; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool is not installed" >&2; exit 1; }
done
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
[ -f "$soundfont" ] || { echo "make_sounds: $soundfont is missing (fluid-soundfont-gm)" >&2; exit 1; }

# Final format for every clip; a short fade keeps the cut ends from clicking.
finish() {  # finish IN OUT
  sox "$1" -r 22050 -c 1 -b 16 "$2" norm -3 fade t 0.01 0 0.02
}

# render NAME: tools/music's NAME.mid (already written to $tmp) through the soundfont, trimmed
# to where its ring has died away.
render() {
  fluidsynth -ni -q -g 0.6 -r 44100 -F "$tmp/$1.fs.wav" "$soundfont" "$tmp/$1.mid" >/dev/null
  sox "$tmp/$1.fs.wav" -c 1 "$tmp/$1.trim.wav" reverse silence 1 0.01 0.3% reverse
  finish "$tmp/$1.trim.wav" "$out/$1.wav"
}

# --- Passenger voices -----------------------------------------------------------------------
# A playful babble in no language, sung by tools/voice/babble.py (a small formant synthesizer):
# three speakers, each with a call, a haggle, a complaint and thanks in its own intonation.
python3 "$here/voice/babble.py" "$tmp"
for intent in call bargain complain thanks; do
  for n in 1 2 3; do finish "$tmp/${intent}_$n.wav" "$out/${intent}_$n.wav"; done
done

# --- Vehicle --------------------------------------------------------------------------------
# Horn: two detuned square tones, like a small bulb horn.
sox -n "$tmp/horn.wav" synth 0.45 square 415 square 440 tremolo 30 40 gain -8
finish "$tmp/horn.wav" "$out/horn.wav"
# Engine: three layers the vehicle blends by speed (engineClip and engineLayerClips of its
# VehicleController): the idle's lumpy single-cylinder putt-putt, a steadier pull, a buzzing
# rev. Each is 1 s of whole cycles, made 2.1 s long and cut to a seamless 1 s loop by
# tools/music/loop.py (the filters' start and the noise would click at a plain cut). No fades.
engine_layer() {  # engine_layer NAME TONE... -- NOISE...
  local name=$1
  shift
  local tone=() noise=()
  while [ "$1" != "--" ]; do tone+=("$1"); shift; done
  shift
  noise=("$@")
  sox -n -r 22050 -c 1 -b 16 "$tmp/$name.tone.wav" synth 2.1 "${tone[@]}"
  sox -n -r 22050 -c 1 -b 16 "$tmp/$name.noise.wav" synth 2.1 "${noise[@]}"
  sox -m "$tmp/$name.tone.wav" "$tmp/$name.noise.wav" "$tmp/$name.mix.wav" norm -4
  python3 "$here/music/loop.py" "$tmp/$name.mix.wav" 1.0 "$out/$name.wav" >/dev/null
}
engine_layer engine sawtooth 48 sawtooth 96 gain -10 tremolo 12 85 lowpass 650 -- \
  brownnoise gain -14 tremolo 12 95 lowpass 900
engine_layer engine_mid sawtooth 84 square 168 gain -12 tremolo 28 60 lowpass 1300 -- \
  brownnoise gain -16 tremolo 28 70 lowpass 1500
engine_layer engine_high sawtooth 132 square 264 sawtooth 396 gain -14 tremolo 44 40 overdrive 8 \
  lowpass 2400 -- pinknoise gain -20 tremolo 44 50 lowpass 3000
# Crash: a burst of filtered noise with a fast decay.
sox -n "$tmp/crash.wav" synth 0.6 brownnoise gain -6 lowpass 1800 fade q 0.005 0.6 0.55 gain -2
finish "$tmp/crash.wav" "$out/crash.wav"

# --- Effects --------------------------------------------------------------------------------
# Payment chime: three rising bell tones.
sox -n "$tmp/c1.wav" synth 0.18 sine 1319 fade q 0.005 0.18 0.15
sox -n "$tmp/c2.wav" synth 0.18 sine 1568 fade q 0.005 0.18 0.15
sox -n "$tmp/c3.wav" synth 0.35 sine 2093 fade q 0.005 0.35 0.3
sox "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c3.wav" "$tmp/payment.wav"
finish "$tmp/payment.wav" "$out/payment.wav"
# UI click: a rounded wooden "tock" (a fast falling sine) with a tiny bright snap on top, soft
# enough to hear on every press.
sox -n -r 44100 -c 1 "$tmp/click_body.wav" synth 0.045 sine 1300:520 fade q 0.001 0.045 0.04
sox -n -r 44100 -c 1 "$tmp/click_snap.wav" synth 0.006 whitenoise gain -6 highpass 2500 \
  fade q 0.0005 0.006 0.005 gain -10
sox -m "$tmp/click_body.wav" "$tmp/click_snap.wav" "$tmp/click.wav"
finish "$tmp/click.wav" "$out/click.wav"
# Coin tick while a number counts up: a short inharmonic "tik" (two bell partials), shorter and
# quieter than the click so that many in a row stay pleasant.
sox -n -r 44100 -c 1 "$tmp/tick_bell.wav" synth 0.03 sine 2637 sine 3951 fade q 0.0005 0.03 0.028
sox -n -r 44100 -c 1 "$tmp/tick_snap.wav" synth 0.004 whitenoise gain -6 highpass 4000 gain -14
sox -m "$tmp/tick_bell.wav" "$tmp/tick_snap.wav" "$tmp/tick.wav"
sox "$tmp/tick.wav" -r 22050 -c 1 -b 16 "$out/tick.wav" norm -9 fade t 0.001 0 0.01
# Purchase chime and the unlock / level-clear fanfare: scored in tools/music/jingles.py.
python3 "$here/music/jingles.py" "$tmp"
render chime
render fanfare
sox -n "$tmp/close.wav" synth 0.09 sine 880:660 fade q 0.005 0.09 0.06
finish "$tmp/close.wav" "$out/close.wav"
sox -n "$tmp/offer.wav" synth 0.3 sine 988 sine 1976 fade q 0.005 0.3 0.25
finish "$tmp/offer.wav" "$out/offer.wav"

# --- Animals (bumped in the countryside) ----------------------------------------------------
# Cow: a low sawtooth sliding down, softened.
sox -n "$tmp/moo.wav" synth 0.9 sawtooth 150:105 gain -10 lowpass 700 tremolo 5 30 \
  fade q 0.08 0.9 0.3
finish "$tmp/moo.wav" "$out/moo.wav"
# Goat: a shaky nasal bleat.
sox -n "$tmp/bleat.wav" synth 0.55 square 380:340 gain -14 lowpass 1600 tremolo 22 80 \
  fade q 0.03 0.55 0.2
finish "$tmp/bleat.wav" "$out/bleat.wav"
# Hen: three quick clucks.
sox -n "$tmp/k.wav" synth 0.07 square 750:520 gain -12 lowpass 2500 fade q 0.005 0.07 0.04
sox -n -r 48000 -c 1 "$tmp/gap.wav" trim 0 0.06
sox "$tmp/k.wav" "$tmp/gap.wav" "$tmp/k.wav" "$tmp/gap.wav" "$tmp/k.wav" "$tmp/cluck.wav"
finish "$tmp/cluck.wav" "$out/cluck.wav"

ls -l "$out"/*.wav
