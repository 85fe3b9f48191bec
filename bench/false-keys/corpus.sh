#!/bin/bash
# The broad false-key corpus: recorded music and speech from Debian packages (split.txt names them
# and which half each belongs to), installed here when missing (as root). Into DIR:
#   src/UNIT.wav                     every recording of the unit joined, 48 kHz mono, as recorded
#   KIND/UNIT.LEVEL.PATH.wav         LEVEL own (as recorded) or m20 (each recording at -20 dBFS RMS),
#                                    PATH clean (48 kHz), ulaw, gsm, amr (8 kHz: G.711 µ-law,
#                                    GSM 06.10, AMR-NB 4.75 kbit/s through sox)
#   talk/KIND/UNIT-N.DB.PATH.wav     talk-down.sh's 48 keys over stretch N of the unit, DB 10 or 15 dB
#                                    below them, PATH clean, gsm, amr
# then radio.sh's receiver material into DIR/radio. HALF names the halves of split.txt to build (by
# default tune and held, with the radio; fresh, the second held-out set, goes into a folder of its
# own and has no radio); UNITS limits the units built:
#   bench/false-keys/corpus.sh DIR && bench/false-keys/figures.py DIR tune
#   bench/false-keys/corpus.sh DIR2 fresh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: corpus.sh DIR [HALF...]}
shift
halves=" ${*:-tune held} "
for h in $halves; do
  case $h in tune | held | fresh) ;; *) echo "corpus.sh: no half $h in split.txt (tune, held, fresh)" >&2 && exit 2 ;; esac
done
mkdir -p "$out"/src "$out"/music "$out"/speech "$out"/talk/music "$out"/talk/speech
out=$(cd "$out" && pwd)
. "$here/install.sh"
. "$here/units.sh"
jobs=${JOBS:-8}
export SOX_OPTS=${SOX_OPTS:--V1}
units=${UNITS:-$(awk -v h="$halves" '!/^#/ && NF && index(h, " " $1 " ") { print $3 }' "$here/split.txt")}

packages=(sox libsox-fmt-base espeak-ng gettext)
for u in $units; do read -ra p <<<"$(unit_packages "$u")"; packages+=("${p[@]}"); done
need "${packages[@]}"

export out here
# one unit's sources, levels and paths, one unit a process
build_unit() {
  set -euo pipefail
  . "$here/units.sh"
  local u=$1 kind
  kind=$(unit_kind "$u")
  [ -s "$out/src/$u.wav" ] || unit_source "$u" "$out/src/$u.wav"
  [ -s "$out/$kind/$u.m20.amr.wav" ] || unit_paths "$u" "$kind"
  [ -s "$out/talk/$kind/$u-0.15.amr.wav" ] || unit_talk_down "$u" "$kind"
}
export -f build_unit
printf '%s\n' $units | xargs -P "$jobs" -I{} bash -c 'build_unit {}'
if [ -z "${UNITS:-}" ]; then
  case $halves in *" tune "* | *" held "*) "$here/radio.sh" "$out" ;; esac
fi
for kind in music speech; do
  awk -v k=$kind '!/^#/ && $2 == k { print $3 }' "$here/split.txt" | while read -r u; do
    if [ -s "$out/src/$u.wav" ]; then
      printf '%-8s %-16s %7.1f min\n' $kind "$u" "$(soxi -D "$out/src/$u.wav" | awk '{ print $1 / 60 }')"
    fi
  done
done
