#!/usr/bin/env bash
# Nothing lost across sound-server restarts: ombrel-decode --device records the
# private server's default source while the server is killed and started again
# RESTARTS times (default 20); after each return (its "back" line on standard
# error) a group of keys is played, and every group must come out as a line of
# its own. Builds the dev preset first.
#   bench/cli/live-restarts.sh [RESTARTS]
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--inside" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$(nproc)" --target ombrel-decode >/dev/null
  exec tests/support/run-with-pulse.sh "$0" --inside "$@"
fi
shift
restarts=${1:-20}
work=$(mktemp -d)

# The group "159D": each key 0.1 s with 0.1 s between.
keys=""
for pair in "697 1209" "770 1336" "852 1477" "941 1633"; do
  set -- $pair
  sox -c 2 -n -r 48000 -b 16 "$work/key-$1.wav" synth 0.1 sine "$1" sine "$2" remix 1,2 gain -8 pad 0 0.1
  keys="$keys $work/key-$1.wav"
done
sox $keys "$work/group.wav"

build/dev/cli/ombrel-decode --device >"$work/out" 2>"$work/err" &
decode=$!
trap 'kill "$decode" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 2

backs() { grep -c "is back" "$work/err" || true; }
played=0 slow=0
for i in $(seq "$restarts"); do
  "$OMBREL_PULSE_CONTROL" kill
  sleep 1
  "$OMBREL_PULSE_CONTROL" start
  for _ in $(seq 300); do [ "$(backs)" -ge "$i" ] && break; sleep 0.05; done
  [ "$(backs)" -ge "$i" ] || slow=$((slow + 1))
  paplay --latency-msec=250 -d "$DTMF_SINK" "$work/group.wav"
  played=$((played + 1))
  sleep 1.5 # the line closes
done
kill -TERM "$decode"
wait "$decode" || true
found=$(grep -c '^>159D : ' "$work/out" || true)
echo "restarts: $restarts; groups played after a return: $played; found whole: $found"
echo "returns not seen within 15 s: $slow; lines that differ:"
grep -v '^>159D : ' "$work/out" | grep -v '^>$' || echo "  none"
