#!/bin/bash
# Keys through mobile-phone codecs: hits and extra keys, faithful against strict, for sets of 48
# keys (all sixteen, three times) at 40, 50 and 60 ms (pause as long as the tone), sent at 8 kHz
# through GSM 06.10, AMR-NB 4.75 and AMR-NB 12.2 with sox and decoded back at 48 kHz:
#   DECODE=build/dev/cli/ombrel-decode bench/false-keys/codec-keys.sh [DIR]
set -euo pipefail
DECODE=${DECODE:-build/dev/cli/ombrel-decode}
out=${1:-codec-material}; mkdir -p "$out"
. "$(dirname "$0")/keys.sh"
for ms in 40 50 60; do
  keyfile "$out/keys$ms.wav" "$ms" 0.25
  for codec in gsm amr475 amr122; do
    case $codec in
      gsm) sox -D "$out/keys$ms.wav" "$out/c.gsm"; sox -D "$out/c.gsm" -r 48000 -b 16 "$out/$codec-$ms.wav" ;;
      amr475) sox -D "$out/keys$ms.wav" -C 0 "$out/c.amr-nb"; sox -D "$out/c.amr-nb" -r 48000 -b 16 "$out/$codec-$ms.wav" ;;
      amr122) sox -D "$out/keys$ms.wav" -C 7 "$out/c.amr-nb"; sox -D "$out/c.amr-nb" -r 48000 -b 16 "$out/$codec-$ms.wav" ;;
    esac
    fa=$(score "$keys" "$(written "$out/$codec-$ms.wav")")
    st=$(score "$keys" "$(written --strict "$out/$codec-$ms.wav")")
    printf "%-7s %d ms  faithful %2d hits %2d extra   strict %2d hits %2d extra\n" "$codec" "$ms" $fa $st
  done
done
