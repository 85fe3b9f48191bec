#!/bin/bash
# Compares every output of two ombrel-decode binaries, byte for byte, on 160 generated recordings:
# keys at many lengths, levels, pitches, twists and noise, espeak-ng speech, sox melodies and
# chords, keys over speech, some of it through GSM 06.10 and AMR-NB, at 8, 16, 44.1 and 48 kHz.
# Each file is decoded in faithful and strict mode, plain and with --agc, as the transcript,
# --trace, --measure and --json (16 runs a file and binary). Prints the number of comparisons and
# every one that differs; exits 1 when any does. The material is kept in DIR for the next run:
#   bench/compare-outputs.sh OLD-ombrel-decode NEW-ombrel-decode [DIR]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD NEW [DIR]" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
out=${3:-compare-material}
mkdir -p "$out/in" "$out/tmp"
jobs=${JOBS:-8}
. "$(dirname "$0")/false-keys/keys.sh"

make_material() {
  local d=$out/in n=0 ms vol i k lo hi name dev tw noise v j
  # 1. the 48 keys: lengths, levels, white noise under them
  for ms in 40 50 70 90; do
    for vol in 0.9 0.3 0.05 0.01; do
      keyfile "$out/tmp/k.wav" "$ms" "$vol"
      sox -D "$out/tmp/k.wav" "$d/keys-$ms-$vol.wav"
      for noise in 0.02 0.1; do
        sox -D -n -r 8000 -c 1 -b 16 "$out/tmp/noise.wav" synth "$(soxi -D "$out/tmp/k.wav")" whitenoise vol "$noise"
        sox -D -m "$out/tmp/k.wav" "$out/tmp/noise.wav" -r 48000 "$d/keys-$ms-$vol-n$noise.wav"
      done
    done
  done
  # 2. single keys off pitch and with twist, at 48 kHz
  for k in 1 5 9 D '*' '#'; do
    lo=$(row "$k") hi=$(col "$k") name=${k/\*/star}
    name=${name/\#/hash}
    for dev in 0.97 0.985 1.0 1.015 1.035; do
      for tw in 0.1 0.5 1 2; do
        sox -D -n -r 48000 -c 1 -b 16 "$d/tone-$name-$dev-$tw.wav" synth 0.3 sine "$(echo "$lo*$dev" | bc -l)" sine "$(echo "$hi*$dev" | bc -l)" \
          remix 1v0.3 2v$(echo "0.3*$tw" | bc -l) pad 0.1 0.3
      done
    done
  done
  # 3. speech
  i=0
  for v in en en-us+f3 de fr es+f1 it nl pt ru pl; do
    i=$((i + 1))
    espeak-ng -v "$v" -s 160 -w "$out/tmp/s.wav" "The quick brown fox jumps over the lazy dog. Press one for sales, two for support, star to hear these options again. $i"
    sox -D "$out/tmp/s.wav" -r 48000 -b 16 "$d/speech-$v.wav"
    sox -D "$out/tmp/s.wav" -r 8000 -b 16 "$out/tmp/s8.wav"
    sox -D "$out/tmp/s8.wav" "$out/tmp/c.gsm" && sox "$out/tmp/c.gsm" -r 48000 -b 16 "$d/speech-$v-gsm.wav"
    sox -D "$out/tmp/s8.wav" -C 0 "$out/tmp/c.amr-nb" && sox "$out/tmp/c.amr-nb" -r 48000 -b 16 "$d/speech-$v-amr.wav"
    keyfile "$out/tmp/k.wav" 50 0.3162
    sox -D -m "$out/tmp/k.wav" "$out/tmp/s8.wav" -r 16000 "$d/keys-over-$v.wav" trim 0 "$(soxi -D "$out/tmp/k.wav")"
  done
  # 4. melodies and chords
  RANDOM=7
  for i in $(seq 1 20); do
    local parts=()
    for j in $(seq 1 24); do
      sox -D -n -r 44100 -c 1 -b 16 "$out/tmp/m$j.wav" synth 0.2 "$( (( i % 2 )) && echo pluck || echo square)" %$((RANDOM % 30 - 12)) \
        synth 0.2 sine mix %$((RANDOM % 30 - 12)) vol 0.4
      parts+=("$out/tmp/m$j.wav")
    done
    sox -D "${parts[@]}" "$d/melody-$i.wav"
  done
  n=$(ls "$d" | wc -l)
  echo "compare: $n recordings made in $d" >&2
}

[ -n "$(ls "$out/in")" ] || make_material

runs=$out/runs
: >"$runs"
for f in "$out"/in/*; do
  for mode in "" --strict; do
    for agc in "" --agc; do
      for kind in "" --trace --measure --json; do
        echo "$f|$mode $agc $kind" >>"$runs"
      done
    done
  done
done
compare_one() { # FILE|OPTIONS
  local f=${1%%|*} opts=${1#*|}
  # shellcheck disable=SC2086
  if ! cmp -s <("$OLD" $opts "$f" 2>&1; echo "status $?") <("$NEW" $opts "$f" 2>&1; echo "status $?"); then
    echo "DIFFERS: $opts $f"
  fi
}
export -f compare_one
export OLD=$old NEW=$new
differ=$(tr '\n' '\0' <"$runs" | xargs -0 -P "$jobs" -I{} bash -c 'compare_one "$1"' _ {} | tee /dev/stderr | wc -l)
total=$(wc -l <"$runs")
echo "compare: $total comparisons on $(ls "$out/in" | wc -l) recordings, $differ differ"
[ "$differ" -eq 0 ]
