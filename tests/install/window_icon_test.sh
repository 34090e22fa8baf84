#!/usr/bin/env bash
# The game window carries the game's icon (what the title bar and the task switcher show):
# opens the window on a short script under the current X display and reads _NET_WM_ICON back.
# usage: window_icon_test.sh TUKTUK SCRATCH_DIR      (run under xvfb-run)
set -euo pipefail
exe=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
printf 'scene 3\nwait 5\n' >"$scratch/wait.tts"
"$exe" --data-dir "$scratch/data" --script "$scratch/wait.tts" >"$scratch/out.log" 2>&1 &
pid=$!
icon=""
# Poll while the game runs (a loaded machine can take seconds to open the window).
while kill -0 "$pid" 2>/dev/null; do
  # awk and head stop reading early: the writer's SIGPIPE must not end the script (pipefail).
  id=$(xwininfo -root -tree 2>/dev/null | awk '/"Tuk-Tuk Town"/ {print $1; exit}' || true)
  if [ -n "$id" ]; then
    icon=$(xprop -id "$id" _NET_WM_ICON 2>/dev/null | head -n 1 || true)
    case "$icon" in *"Icon (128 x 128)"*) break ;; esac
  fi
  sleep 0.1
done
wait "$pid" || true
case "$icon" in
  *"Icon (128 x 128)"*) echo "window icon: ok" ;;
  *) echo "window icon: none found on the game window (${icon:-no window}); log:" >&2
     cat "$scratch/out.log" >&2; exit 1 ;;
esac
