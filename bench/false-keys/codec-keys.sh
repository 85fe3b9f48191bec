#!/bin/bash
# Keys through mobile-phone codecs: hits and extra keys, faithful against strict, for sets of 48
# keys (all sixteen, three times) at 40, 50 and 60 ms (pause as long as the tone), sent at 8 kHz
# through GSM 06.10, AMR-NB 4.75 and AMR-NB 12.2 with sox and decoded back at 48 kHz:
#   DECODE=build/dev/cli/ombrel-decode bench/false-keys/codec-keys.sh [DIR]
set -euo pipefail
DECODE=${DECODE:-build/dev/cli/ombrel-decode}
out=${1:-codec-material}; mkdir -p "$out"
keys=123A456B789C*0#D123A456B789C*0#D123A456B789C*0#D
row() { case $1 in [123A]) echo 697;; [456B]) echo 770;; [789C]) echo 852;; *) echo 941;; esac; }
col() { case $1 in [147*]) echo 1209;; [2580]) echo 1336;; [369#]) echo 1477;; *) echo 1633;; esac; }
S="-r 8000 -c 1 -b 16"
# hits: the longest common subsequence of the sent and the written keys; extras: the rest written
score() { python3 -c '
import sys
a, b = sys.argv[1], sys.argv[2]
m = [[0] * (len(b) + 1) for _ in range(len(a) + 1)]
for i in range(len(a)):
    for j in range(len(b)):
        m[i + 1][j + 1] = m[i][j] + 1 if a[i] == b[j] else max(m[i][j + 1], m[i + 1][j])
print(m[-1][-1], len(b) - m[-1][-1])' "$1" "$2"; }
written() { "$DECODE" --trace "$@" | awk -F'\t' 'NR > 1 && $(NF - 1) != "_" { printf "%s", $(NF - 1) }'; }
for ms in 40 50 60; do
  parts=()
  sox -D -n $S "$out/lead.wav" trim 0 0.2
  parts+=("$out/lead.wav")
  for ((i = 0; i < ${#keys}; i++)); do
    k=${keys:i:1}
    f="$out/k$ms-$i.wav"
    sox -D -n $S "$f" synth 0.0$ms sine "$(row "$k")" sine "$(col "$k")" remix - vol 0.25 pad 0 0.0$ms
    parts+=("$f")
  done
  sox -D "${parts[@]}" "$out/keys$ms.wav" pad 0 0.5
  rm -f "$out"/k$ms-*.wav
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
