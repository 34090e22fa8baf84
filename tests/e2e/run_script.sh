#!/usr/bin/env bash
# Runs one scripted session in the headless game with a fresh data directory.
# usage: run_script.sh TUKTUK SCRIPT DATA_DIR
set -euo pipefail
exe=$1 script=$2 data=$3
rm -rf "$data"
mkdir -p "$data"
exec "$exe" --headless --data-dir "$data" --seed 1 --script "$script"
