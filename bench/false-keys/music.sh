#!/bin/bash
# Several minutes of synthetic music and ringtones, 48 kHz mono s16le, into DIR/music.raw and
# each piece on its own as DIR/music-<name>.raw (DIR: $1).
set -e
out=${1:-false-keys-material}; mkdir -p "$out"; cd "$out"
rm -rf m && mkdir m
S="-r 48000 -c 1 -b 16"
RANDOM=42
# 1. plucked melody, two octaves of a major scale, 0.25 s a note
scale=(-9 -7 -5 -4 -2 0 2 3 5 7 8 10 12 14 15)
for i in $(seq 1 240); do n=${scale[$((RANDOM % 15))]}; sox -n $S m/a$(printf %03d $i).wav synth 0.25 pluck %$n vol 0.6; done
sox m/a*.wav pluck.wav
# 2. chord progression on triangle waves, 1 s a chord, four notes mixed
roots=(-9 -4 -2 -9 -7 -2 0 -5)
for i in $(seq 1 60); do r=${roots[$((i % 8))]}; f=()
  for iv in 0 4 7 12; do sox -n $S m/c$i-$iv.wav synth 1 triangle %$((r+iv)) fade 0.02 1 0.1 vol 0.25; f+=(m/c$i-$iv.wav); done
  sox -m "${f[@]}" m/chord$(printf %03d $i).wav; done
sox m/chord*.wav chords.wav
# 3. square-wave ringtone melody, fast notes
tune=(12 10 2 4 9 7 -2 0 7 5 -2 0 5 -9 -9 -9)
for rep in $(seq 1 20); do for j in $(seq 0 15); do sox -n $S m/r$(printf %02d%02d $rep $j).wav synth 0.14 square %${tune[$j]} vol 0.3; done; sox -n $S m/r$(printf %02d99 $rep).wav trim 0 0.8; done
sox m/r*.wav ringtone.wav
# 4. ringback cadences: 440+480 Hz 2 s on 4 s off, 400+450 Hz double ring
for i in $(seq 1 5); do sox -n $S m/us$i.wav synth 2 sine 440 sine 480 remix - vol 0.4 pad 0 4; done
sox m/us*.wav ringback-us.wav
for i in $(seq 1 10); do sox -n $S m/uk$i.wav synth 0.4 sine 400 sine 450 remix - vol 0.4 pad 0 0.2 repeat 1 pad 0 2; done
sox m/uk*.wav ringback-uk.wav
# 5. organ chords of sawtooth notes whose partials fall near the key tones
for i in $(seq 1 40); do f=()
  for n in $((RANDOM % 12 - 9)) $((RANDOM % 12 - 2)) $((RANDOM % 12 + 3)); do sox -n $S m/o$i-$n.wav synth 0.75 sawtooth %$n fade 0.01 0.75 0.05 vol 0.2; f+=(m/o$i-$n.wav); done
  if [ ${#f[@]} -gt 1 ]; then sox -m "${f[@]}" m/organ$(printf %03d $i).wav; else cp "${f[0]}" m/organ$(printf %03d $i).wav; fi; done
sox m/organ*.wav organ.wav
for p in pluck chords ringtone ringback-us ringback-uk organ; do sox $p.wav -t raw music-$p.raw; echo "$p $(soxi -D $p.wav) s"; done
cat music-pluck.raw music-chords.raw music-ringtone.raw music-ringback-us.raw music-ringback-uk.raw music-organ.raw > music.raw
