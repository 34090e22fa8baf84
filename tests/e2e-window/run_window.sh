#!/usr/bin/env bash
# Runs one scripted session in a window under Xvfb (Mesa's software renderer) in a scratch
# folder with a fresh data dir; the script's screenshots land in that folder.
# usage: run_window.sh XVFB_RUN TUKTUK SCRIPT DIR
set -euo pipefail
xvfb=$1 exe=$2 script=$3 dir=$4
rm -rf "$dir"
mkdir -p "$dir/data"
cd "$dir"
LIBGL_ALWAYS_SOFTWARE=1 "$xvfb" -a -s "-screen 0 1280x720x24" \
  "$exe" --data-dir "$dir/data" --seed 1 --script "$script"
