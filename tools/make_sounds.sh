#!/usr/bin/env bash
# Regenerates the game's sound clips in content/sounds/ from speech (espeak-ng) and synthesis
# (sox). Every clip is a short 22.05 kHz mono 16-bit PCM WAV, so the repository stays small and
# the clip lengths the game reads from the headers stay stable.
#
# usage: tools/make_sounds.sh [OUT_DIR]      (default: content/sounds next to this script)
# Needs: sox, espeak-ng (Debian packages of the same names; scripts/setup installs them).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../content/sounds"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: $tool is not installed" >&2; exit 1; }
done

# Final format for every clip; a short fade keeps the cut ends from clicking.
finish() {  # finish IN OUT
  sox "$1" -r 22050 -c 1 -b 16 "$2" norm -3 fade t 0.01 0 0.02
}

# speak NAME VOICE PITCH SPEED "TEXT"
speak() {
  espeak-ng -v "$2" -p "$3" -s "$4" -w "$tmp/$1.raw.wav" "$5"
  # Trim the silence espeak leaves at both ends, then finish.
  sox "$tmp/$1.raw.wav" "$tmp/$1.trim.wav" silence 1 0.02 1% reverse silence 1 0.02 1% reverse
  finish "$tmp/$1.trim.wav" "$out/$1.wav"
}

# --- Passenger voices -----------------------------------------------------------------------
speak call_1 en-gb 55 165 "Rickshaw! Over here!"
speak call_2 en-us+f3 70 170 "Tuk tuk! Stop please!"
speak call_3 en-gb+m3 35 155 "Hey driver! This way!"
speak bargain_1 en-gb 50 165 "How much to go there?"
speak bargain_2 en-us+f3 65 170 "Give me a good price, okay?"
speak bargain_3 en-gb+m3 40 160 "Not too much, my friend."
speak complain_1 en-gb 60 185 "Hey! Drive carefully!"
speak complain_2 en-us+f3 75 190 "Watch out! Slow down!"
speak complain_3 en-gb+m3 45 180 "Are you crazy? Careful!"
speak thanks_1 en-gb 50 160 "Thank you. Here is your fare."
speak thanks_2 en-us+f3 65 165 "Thanks for the ride!"
speak thanks_3 en-gb+m3 40 155 "Good driving. Thank you."

# --- Vehicle --------------------------------------------------------------------------------
# Horn: two detuned square tones, like a small bulb horn.
sox -n "$tmp/horn.wav" synth 0.45 square 415 square 440 tremolo 30 40 gain -8
finish "$tmp/horn.wav" "$out/horn.wav"
# Engine: a low pulsing two-stroke loop; the vehicle pitches it by speed. No fades: it loops.
sox -n -r 22050 -c 1 -b 16 "$out/engine.wav" synth 1.0 sawtooth 55 sawtooth 110 \
  gain -12 tremolo 24 70 lowpass 900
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
# UI: a short click, a softer close blip and the offer "ding".
sox -n "$tmp/click.wav" synth 0.04 square 1800 fade q 0.002 0.04 0.03
finish "$tmp/click.wav" "$out/click.wav"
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
