#!/usr/bin/env bash
# Plays a golden replay and compares its per-second state hashes with the committed ones.
#   check_replay.sh TUKTUK REPLAY HASHES
# Fails with the first second whose hash differs. After a deliberate change of behaviour,
# regenerate: TUKTUK --replay REPLAY > HASHES
set -uo pipefail
tuktuk=$1 replay=$2 hashes=$3
got=$("$tuktuk" --replay "$replay") || { echo "$replay: the replay did not run to its end (exit $?)"; exit 1; }
n=0
while IFS= read -r want; do
  n=$((n + 1))
  have=$(sed -n "${n}p" <<<"$got")
  if [ "$have" != "$want" ]; then
    echo "$replay: first difference at line $n: expected \"$want\", got \"${have:-nothing}\""
    exit 1
  fi
done <"$hashes"
extra=$(($(wc -l <<<"$got") - n))
if [ "$extra" -gt 0 ]; then
  echo "$replay: $extra line(s) more than the committed hashes, from \"$(sed -n "$((n + 1))p" <<<"$got")\""
  exit 1
fi
echo "$replay: $n hashes match"
