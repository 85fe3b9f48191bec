#!/bin/bash
# A narrow-band FM receiver's output (radio.py) into DIR/radio/HALF/ (HALF tune or held, as
# split.txt says: CTCSS tones alternate between the halves, 67.0 Hz tune, 71.9 Hz held, ...; noise
# seeds odd tune, even held; the speech is the first 90 s of each speech unit of the half):
#   keys-ctcss-F-DB-unf|flt.wav   keys.sh's 48 keys (50/50 ms, -10 dBFS) under CTCSS tone F, DB 8 or
#                                 12 dB above each key tone at the speaker, the sub-audible filter
#                                 off or on, CNR 25 dB
#   keys-cnr-C-S.wav              the keys at CNR C (25, 12, 8, 6, 4 dB), seed S, no CTCSS
#   keys-cnr-C-S-F.wav            the same under CTCSS tone F 8 dB above them, unfiltered
#   noise-*.wav                   no key: an open squelch without carrier (at full volume and 20 dB
#                                 down), and a carrier with only a CTCSS tone at CNR 4 and 8 dB, 120 s
#   speech-UNIT.wav               speech at -20 dBFS under the half's CTCSS tones, unfiltered,
#                                 CNR 25 and 8 dB in turn
#   bench/false-keys/radio.sh DIR    (corpus.sh runs it; python3-numpy is installed when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: radio.sh DIR}
. "$here/install.sh"
. "$here/units.sh"
need python3-numpy sox
mkdir -p "$out/radio/tune" "$out/radio/held"
tones=(67.0 71.9 77.0 82.5 88.5 94.8 100.0 107.2 114.8 123.0 131.8 141.3 151.4 162.2 173.8 186.2 203.5 218.1 233.6 254.1)
jobs=$out/radio/jobs
radio_inputs "$out/radio" 120
for ((i = 0; i < ${#tones[@]}; i++)); do
  half=tune; [ $((i % 2)) -eq 1 ] && half=held
  f=${tones[i]}
  for db in 8 12; do
    radio_job "$out/radio/keys.wav" "$out/radio/$half/keys-ctcss-$f-$db-unf.wav" --cnr 25 --ctcss $f --ctcss-db $db --ref $RADIO_REF --seed $i
    radio_job "$out/radio/keys.wav" "$out/radio/$half/keys-ctcss-$f-$db-flt.wav" --cnr 25 --ctcss $f --ctcss-db $db --ref $RADIO_REF --seed $i --filter
  done
done
for s in 1 2 3 4 5 6; do
  half=tune; [ $((s % 2)) -eq 0 ] && half=held
  f=${tones[$((2 * s + (s % 2 == 0 ? -1 : 0)))]}
  for cnr in 25 12 8 6 4; do
    radio_job "$out/radio/keys.wav" "$out/radio/$half/keys-cnr-$cnr-$s.wav" --cnr $cnr --seed $((100 + s))
    radio_job "$out/radio/keys.wav" "$out/radio/$half/keys-cnr-$cnr-$s-$f.wav" --cnr $cnr --seed $((200 + s)) --ctcss $f --ctcss-db 8 --ref $RADIO_REF
  done
  radio_job "$out/radio/quiet.wav" "$out/radio/$half/noise-open-$s.wav" --no-carrier --seed $((300 + s))
  radio_job "$out/radio/quiet.wav" "$out/radio/$half/noise-open-quiet-$s.wav" --no-carrier --volume -20 --seed $((400 + s))
  radio_job "$out/radio/quiet.wav" "$out/radio/$half/noise-ctcss-4-$s.wav" --cnr 4 --ctcss $f --ctcss-db 8 --ref $RADIO_REF --seed $((500 + s))
  radio_job "$out/radio/quiet.wav" "$out/radio/$half/noise-ctcss-8-$s.wav" --cnr 8 --ctcss $f --ctcss-db 8 --ref $RADIO_REF --seed $((600 + s))
done
for half in tune held; do
  i=0 h=0
  [ $half = held ] && h=1
  for u in $(awk -v h=$half '!/^#/ && $1 == h && $2 == "speech" { print $3 }' "$here/split.txt"); do
    [ -s "$out/src/$u.m20.wav" ] || continue
    sox -D "$out/src/$u.m20.wav" -r 8000 "$out/radio/$half/in-$u.wav" trim 0 90
    f=${tones[$((2 * (i % 10) + h))]}
    cnr=25; [ $((i % 2)) -eq 1 ] && cnr=8
    radio_job "$out/radio/$half/in-$u.wav" "$out/radio/$half/speech-$u.wav" --cnr $cnr --ctcss $f --ctcss-db 8 --ref $RADIO_REF --seed $((700 + i))
    i=$((i + 1))
  done
done
radio_run "${JOBS:-8}"
rm -f "$out"/radio/*/in-*.wav
