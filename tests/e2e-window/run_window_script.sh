#!/usr/bin/env bash
# Runs one scripted session in the game's window under Xvfb (Mesa's software renderer) with a
# fresh data directory. Frames are shown twice a second: the game's clock is the script's, so
# the result does not depend on how fast the renderer is.
# usage: run_window_script.sh XVFB_RUN TUKTUK SCRIPT DATA_DIR
set -euo pipefail
xvfb=$1 exe=$2 script=$3 data=$4
rm -rf "$data"
mkdir -p "$data"
export TUKTUK_SCRIPT_FPS=2 LIBGL_ALWAYS_SOFTWARE=1
exec "$xvfb" -a -s "-screen 0 1280x720x24" "$exe" --data-dir "$data" --seed 1 --script "$script"
