#!/usr/bin/env bash
# The CPU of ombrel-decode --device against parec recording the same source in
# the same run, on a private sound server: both start together on the default
# source, keys are played now and then, and each process's CPU time (all its
# threads, from /proc/PID/task/*/schedstat, in nanoseconds) is taken over
# SECONDS (default 120) after a settling time. Builds the dev preset first.
#   bench/cli/live-cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--inside" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$(nproc)" --target ombrel-decode >/dev/null
  exec tests/support/run-with-pulse.sh "$0" --inside "$@"
fi
shift
seconds=${1:-120}
work=$(mktemp -d)

cpu_ns() { # time on CPU of every thread of a process so far, in ns
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'
}

thread_ns() { # one line per thread: name, time on CPU so far in ns
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(tr ' ' _ <"$t/comm") $(awk '{ print $1 }' "$t/schedstat")"; done | sort
}

# A group of keys 1, 5, 9 every few seconds, as a repeater or a phone line gives them.
for pair in "697 1209" "770 1336" "852 1477"; do
  set -- $pair
  sox -c 2 -n -r 48000 -b 16 "$work/key-$1.wav" synth 0.1 sine "$1" sine "$2" remix 1,2 gain -8 pad 0 0.1
done
sox "$work"/key-697.wav "$work"/key-770.wav "$work"/key-852.wav "$work/keys.wav"
build/dev/cli/ombrel-decode --device >"$work/decode.out" 2>"$work/decode.err" &
decode=$!
parec --format=s16le --rate=48000 --channels=1 >/dev/null &
parec=$!
player() { while :; do paplay -d "$DTMF_SINK" "$work/keys.wav" && echo >>"$work/played"; sleep 3; done; }
player &
play=$!
cleanup() {
  kill "$play" "$parec" 2>/dev/null || true
  kill -TERM "$decode" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

sleep 3 # both are recording
d0=$(cpu_ns "$decode") p0=$(cpu_ns "$parec") threads0=$(thread_ns "$decode")
sleep "$seconds"
d1=$(cpu_ns "$decode") p1=$(cpu_ns "$parec") threads1=$(thread_ns "$decode")
awk -v d=$((d1 - d0)) -v p=$((p1 - p0)) -v s="$seconds" 'BEGIN {
  printf "over %d s:\n", s
  printf "  ombrel-decode --device  %.3f %% of one core\n", 100 * d / 1e9 / s
  printf "  parec                   %.3f %% of one core\n", 100 * p / 1e9 / s
  printf "  ratio                   %.2f (target: at most 1.2)\n", d / p
}'
echo "ombrel-decode by thread (the first is the main thread):"
join <(echo "$threads0") <(echo "$threads1") |
  awk -v s="$seconds" '{ printf "  %-8s %-15s %.3f %%\n", $1, $2, 100 * ($5 - $3) / 1e9 / s }'
kill -TERM "$decode"
wait "$decode" || true
echo "key groups played: $(wc -l <"$work/played"); lines 159 decoded: $(grep -c '^>159 : ' "$work/decode.out")"
