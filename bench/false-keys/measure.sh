#!/bin/bash
# False keys per minute, faithful against strict, with ombrel-decode on raw 48 kHz mono material:
#   DECODE=build/dev/cli/ombrel-decode bench/false-keys/measure.sh DIR/speech.raw DIR/music-*.raw
set -euo pipefail
DECODE=${DECODE:-build/dev/cli/ombrel-decode}
keys() { "$DECODE" --trace "$@" | awk -F'\t' 'NR > 1 && $(NF - 1) != "_"' | wc -l; }
for f in "$@"; do
  secs=$(($(stat -c %s "$f") / 96000))
  fa=$(keys - <"$f")
  st=$(keys --strict - <"$f")
  awk -v n="$(basename "$f")" -v s="$secs" -v fa="$fa" -v st="$st" 'BEGIN {
    printf "%-28s %5d s  faithful %4d (%5.1f/min)  strict %4d (%5.1f/min)\n", n, s, fa, fa * 60 / s, st, st * 60 / s }'
done
