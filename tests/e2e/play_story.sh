#!/usr/bin/env bash
# scripts/play's story without a display: the demo ride, told in plain words.
# usage: play_story.sh TUKTUK REPO DATA_DIR
set -euo pipefail
exe=$1 repo=$2 data=$3
out=$("$repo/tests/e2e/run_script.sh" "$exe" "$repo/scripts/demo.tts" "$data" 2>/dev/null |
  python3 "$repo/scripts/ride_story.py")
echo "$out"
grep -Eq '^Picked up 1 passenger for the hospital, offered [0-9]+\.$' <<<"$out"
grep -Eq '^Delivered in [0-9]+ s; takings [0-9]+/100\.$' <<<"$out"
