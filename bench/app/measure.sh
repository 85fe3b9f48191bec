#!/usr/bin/env bash
# Measures the window on a private display and sound server. First the CPU of
# ombrel while it records, every thread counted, beside parec recording the same
# source in the same run (their ratio holds on a loaded machine where the
# percentages do not): over CPU_SECONDS (default 60) of silence, then as long
# with hiss at -26 dBFS, which moves the meter every block. Then AppBench with
# keys played for KEY_SECONDS (default 600; 0 skips it): blocks handled and lost, every
# key's latency, CPU and memory growth. Builds the dev preset first; OMBREL
# names another ombrel to measure (an older build, for a comparison).
#   bench/app/measure.sh [KEY_SECONDS] [CPU_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" != "--inside" ]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$(nproc)" --target ombrel AppBench >/dev/null
  exec tests/support/run-with-xvfb.sh tests/support/run-with-pulse.sh "$0" --inside "$@"
fi
shift
key_seconds=${1:-600}
cpu_seconds=${2:-60}
ombrel=${OMBREL:-build/dev/app/ombrel}
work=$(mktemp -d)
pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_all EXIT

thread_ns() { # one line per thread: id, name, nanoseconds on a CPU so far
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(tr ' ' _ < "$t/comm") $(awk '{ print $1 }' "$t/schedstat")"
  done | sort
}
total_ns() { thread_ns "$1" | awk '{ s += $3 } END { print s }'; }
rss() { # resident memory of a process, KiB
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# One phase: ombrel and parec record the default source for cpu_seconds.
measure_cpu() {
  local label=$1 pid parec
  "$ombrel" 2>/dev/null &
  pid=$!
  pids+=("$pid")
  timeout 20 xdotool search --sync --onlyvisible --name '^ Ombrel Decoder$' >/dev/null
  parec --raw --format=s16le --rate=48000 --channels=1 >/dev/null 2>&1 &
  parec=$!
  pids+=("$parec")
  sleep 2
  local threads_start parec_start rss_start threads_end parec_end
  threads_start=$(thread_ns "$pid")
  parec_start=$(total_ns "$parec")
  rss_start=$(rss "$pid")
  sleep "$cpu_seconds"
  threads_end=$(thread_ns "$pid")
  parec_end=$(total_ns "$parec")
  echo "ombrel recording $label for $cpu_seconds s, parec beside it:"
  # By thread: the first is the window's (UI) thread; the others belong to the capture layer.
  join <(echo "$threads_start") <(echo "$threads_end") |
    awk -v s="$cpu_seconds" -v p=$((parec_end - parec_start)) '
      { ns = $5 - $3; total += ns
        lines = lines sprintf("  thread %-8s %-15s %.3f %%\n", $1, $2, 100 * ns / 1e9 / s) }
      END { printf "CPU                 %.3f %% of one core, all threads\n", 100 * total / 1e9 / s
            printf "%s", lines
            printf "parec               %.3f %% of one core\n", 100 * p / 1e9 / s
            printf "ratio to parec      %.2f\n", total / p }'
  echo "memory (RSS)        $rss_start KiB after start, $(rss "$pid") KiB after $cpu_seconds s"
  kill "$pid" "$parec"
  wait "$pid" "$parec" 2>/dev/null || true
}

measure_cpu silence
echo
sox -n -r 48000 -c 1 -b 16 "$work/hiss.wav" synth $((cpu_seconds + 30)) whitenoise vol 0.05
paplay --latency-msec=250 "$work/hiss.wav" &
hiss=$!
pids+=("$hiss")
measure_cpu "hiss at -26 dBFS"
kill "$hiss" 2>/dev/null || true

[ "$key_seconds" != 0 ] || exit 0
echo
echo "The window with keys played for $key_seconds s (AppBench):"
build/dev/bench/app/AppBench "$key_seconds"
