#!/bin/bash
# The false-key gate of the test suite: a slice of the corpus (corpus.sh), from the tuning half,
# decoded in strict mode, with the counts it must hold:
#   music   30 min (the first half hour of colobot-common-sounds' music) and
#   speech  39 min (the English telephone prompts and espeak-ng's Finnish), as recorded, clean and
#           through AMR-NB 4.75: at most FALSE_* false keys in all;
#   talk-down: 48 keys over 4 stretches of the speech and 4 of the music 10 dB below them, clean,
#           GSM 06.10 and AMR-NB: at least KEPT_* of them kept in all, at most EXTRA extra keys;
#   radio:  the keys under CTCSS tones of 67.0 to 233.6 Hz 12 dB above each key tone, unfiltered,
#           and at CNR 4 dB, and at CNR 6 dB under a CTCSS tone 8 dB above each key tone; the
#           receiver's noise and speech: at most RADIO_FALSE false keys;
#   every key written: its --measure fields within 2.5 % and a twist of -12..+10 dB, but at most
#           OUTSIDE of them.
# The material is made once into DIR (the packages are installed when missing, as root) and kept:
#   bench/false-keys/gate.sh DECODE DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
decode=${1:?usage: gate.sh DECODE DIR}
out=${2:?usage: gate.sh DECODE DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
export SOX_OPTS=-V1
. "$here/install.sh"
. "$here/units.sh"
. "$here/keys.sh"

# the counts to hold (today's figures, each with a small margin)
FALSE_MUSIC=27
FALSE_SPEECH=5
KEPT_SPEECH=$((3 * 4 * 48 - 37))
KEPT_MUSIC=$((3 * 4 * 48 - 14))
EXTRA=2
RADIO_FALSE=0
KEPT_CTCSS=$((4 * 48 - 2))
KEPT_CNR4=60
KEPT_NOISY_CTCSS=91
OUTSIDE=19

units="colobot prompts-en espeak-ng-fi"
stamp=$(cat "$here/gate.sh" "$here/units.sh" "$here/keys.sh" "$here/radio.py" "$here/music.sh" | cksum)
if [ "$(cat "$out/stamp" 2>/dev/null)" != "$stamp" ]; then
  status=0
  need sox libsox-fmt-base espeak-ng python3-numpy colobot-common-sounds asterisk-core-sounds-en-wav ||
    status=$?
  [ $status -ne 2 ] || exit 77 # not root, and the packages are missing: nothing to judge
  [ $status -eq 0 ] || exit 1
  rm -rf "$out"/* && mkdir -p "$out/src" "$out/music" "$out/speech" "$out/talk" "$out/radio"
  make_unit() {
    set -euo pipefail
    . "$here/units.sh"
    local u=$1 kind tmp total length i offset rms
    kind=$(unit_kind "$u")
    unit_source "$u" "$out/src/$u.all.wav"
    sox -D "$out/src/$u.all.wav" "$out/src/$u.wav" trim 0 1800 && rm "$out/src/$u.all.wav" "$out/src/$u.all.m20.wav"
    cp "$out/src/$u.wav" "$out/$kind/$u.clean.wav"
    tmp=$(mktemp -d)
    sox -D "$out/src/$u.wav" -r 8000 "$tmp/n.wav"
    to_amr "$tmp/n.wav" "$out/$kind/$u.amr.wav" "$tmp"
    # keys 10 dB over stretches at a fifth, two fifths, ... of the unit
    . "$here/keys.sh"
    keyfile "$tmp/keys.wav" 50 0.3162
    length=$(soxi -D "$tmp/keys.wav")
    total=$(soxi -D "$tmp/n.wav")
    if [ "$u" = prompts-en ] || [ "$u" = colobot ]; then
      for i in 1 2 3 4; do
        offset=$(awk -v t="$total" -v i=$i 'BEGIN { printf "%.3f", t * i / 5 }')
        rms=$(talk_stretch "$tmp/n.wav" "$offset" "$length" "$tmp")
        talk_mix "$tmp" "$length" "$rms" 10 "$out/talk/$kind-$i"
      done
    fi
    rm -rf "$tmp"
  }
  export -f make_unit
  export out here
  printf '%s\n' $units | xargs -P 4 -I{} bash -c 'make_unit {}'
  jobs=$out/radio/jobs
  radio_inputs "$out/radio" 60
  sox -D "$out/src/prompts-en.wav" -r 8000 "$out/radio/in-speech.wav" trim 60 90
  for f in 67.0 100.0 151.4 233.6; do
    radio_job "$out/radio/keys.wav" "$out/radio/ctcss-$f.wav" --cnr 25 --ctcss $f --ctcss-db 12 --ref $RADIO_REF --seed 1
  done
  radio_job "$out/radio/keys.wav" "$out/radio/cnr4-1.wav" --cnr 4 --seed 101
  radio_job "$out/radio/keys.wav" "$out/radio/cnr4-3.wav" --cnr 4 --seed 103
  radio_job "$out/radio/keys.wav" "$out/radio/noisy-ctcss-100.0.wav" --cnr 6 --ctcss 100.0 --ctcss-db 8 --ref $RADIO_REF --seed 111
  radio_job "$out/radio/keys.wav" "$out/radio/noisy-ctcss-131.8.wav" --cnr 6 --ctcss 131.8 --ctcss-db 8 --ref $RADIO_REF --seed 113
  radio_job "$out/radio/quiet.wav" "$out/radio/false-open.wav" --no-carrier --seed 301
  radio_job "$out/radio/quiet.wav" "$out/radio/false-ctcss.wav" --cnr 4 --ctcss 77.0 --ctcss-db 8 --ref $RADIO_REF --seed 501
  radio_job "$out/radio/in-speech.wav" "$out/radio/false-speech.wav" --cnr 8 --ctcss 100.0 --ctcss-db 8 --ref $RADIO_REF --seed 701
  radio_run 4
  rm -f "$out/radio/keys.wav" "$out/radio/quiet.wav" "$out/radio/in-speech.wav"
  echo "$stamp" >"$out/stamp"
fi

# every file: the keys written in strict mode, and how many of them lie outside the limits
export decode
judge() {
  "$decode" --strict --json "$1" | python3 -c '
import json, sys
keys = [k for k in map(json.loads, sys.stdin) if k.get("event") == "key"]
def outside(k):
    if not all(f in k for f in ("low_dev_pct", "high_dev_pct", "twist_db")):
        return True
    return max(abs(k["low_dev_pct"]), abs(k["high_dev_pct"])) > 2.5 or not -12 <= k["twist_db"] <= 10
print(sys.argv[1], "".join(k["key"] for k in keys) or "-", sum(map(outside, keys)))' "$1" >"$2"
}
export -f judge
# Each file's line goes to a file of its own, joined in order afterwards: lines that parallel
# workers write into one file can land inside each other.
results=$out/results
rm -rf "$results.d" && mkdir "$results.d"
find "$out/music" "$out/speech" "$out/talk" "$out/radio" -name '*.wav' | LC_ALL=C sort |
  awk '{ printf "%06d %s\n", NR, $0 }' |
  xargs -P "$(nproc | awk '{ print $1 < 8 ? $1 : 8 }')" -I{} bash -c 'judge "${1#* }" "$0/${1%% *}"' "$results.d" {}
cat "$results.d"/* >"$results"

status=0
check() { # what, figure, relation, limit
  local ok=1
  case $3 in
    most) [ "$2" -le "$4" ] || ok=0 ;;
    least) [ "$2" -ge "$4" ] || ok=0 ;;
  esac
  printf '%-52s %6d   (at %s %d)%s\n' "$1" "$2" "$3" "$4" "$([ $ok = 1 ] || echo '   FAILED')"
  [ $ok = 1 ] || status=1
}
falses() { grep -E "$1" "$results" | awk '$2 != "-" { n += length($2) } END { print n + 0 }'; }
kept() {
  local n=0 extra=0 h written
  while read -r _ written _; do
    [ "$written" = - ] && written=
    read -r h _ <<<"$(score "$keys" "$written")"
    n=$((n + h)) extra=$((extra + ${#written} - h))
  done < <(grep -E "$1" "$results")
  echo "$n $extra"
}
check "false keys, music 30 min clean + AMR-NB" "$(falses '/music/')" most $FALSE_MUSIC
check "false keys, speech 39 min clean + AMR-NB" "$(falses '/speech/')" most $FALSE_SPEECH
read -r ks es <<<"$(kept '/talk/speech-')"
check "keys kept over speech 10 dB below (of 576)" "$ks" least $KEPT_SPEECH
read -r km em <<<"$(kept '/talk/music-')"
check "keys kept over music 10 dB below (of 576)" "$km" least $KEPT_MUSIC
check "extra keys over speech and music" $((es + em)) most $EXTRA
read -r kc _ <<<"$(kept '/radio/ctcss-')"
check "keys kept under CTCSS 12 dB above them (of 192)" "$kc" least $KEPT_CTCSS
read -r kn _ <<<"$(kept '/radio/cnr4-')"
check "keys kept at CNR 4 dB (of 96)" "$kn" least $KEPT_CNR4
read -r kt _ <<<"$(kept '/radio/noisy-ctcss-')"
check "keys kept at CNR 6 dB under CTCSS (of 96)" "$kt" least $KEPT_NOISY_CTCSS
check "false keys, radio noise and speech" "$(falses '/radio/false-')" most $RADIO_FALSE
check "keys outside the measured limits" "$(awk '{ n += $3 } END { print n }' "$results")" most $OUTSIDE
exit $status
