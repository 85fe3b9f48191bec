#!/usr/bin/env bash
# Measures the window on a private display and sound server: the CPU and memory
# of ombrel while it records (from /proc, over CPU_SECONDS, default 60), then
# AppBench with keys played for KEY_SECONDS (default 600): blocks handled and
# lost, every key's latency, CPU and memory growth. Builds the dev preset first.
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

ticks() { # utime + stime of a process or thread (/proc/PID or /proc/PID/task/TID), in clock ticks
  awk '{ print $14 + $15 }' "$1/stat"
}
thread_ticks() { # one line per thread: id, name, ticks
  for t in /proc/"$1"/task/*; do echo "${t##*/} $(tr ' ' _ < "$t/comm") $(ticks "$t")"; done | sort
}
rss() { # resident memory of a process, KiB
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

build/dev/app/ombrel 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
timeout 20 xdotool search --sync --onlyvisible --name '^ Ombrel Decoder$' >/dev/null
sleep 2
start=$(ticks "/proc/$pid")
threads_start=$(thread_ticks "$pid")
rss_start=$(rss "$pid")
sleep "$cpu_seconds"
end=$(ticks "/proc/$pid")
threads_end=$(thread_ticks "$pid")
hz=$(getconf CLK_TCK)
echo "ombrel recording silence for $cpu_seconds s:"
awk -v t=$((end - start)) -v hz="$hz" -v s="$cpu_seconds" \
  'BEGIN { printf "CPU                 %.2f %% of one core\n", 100 * t / hz / s }'
# By thread: the first is the window's (UI) thread; the others belong to the capture layer.
join <(echo "$threads_start") <(echo "$threads_end") |
  awk -v hz="$hz" -v s="$cpu_seconds" \
    '{ printf "  thread %-8s %-15s %.2f %%\n", $1, $2, 100 * ($5 - $3) / hz / s }'
echo "memory (RSS)        $rss_start KiB after start, $(rss "$pid") KiB after $cpu_seconds s"
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT

echo
echo "The window with keys played for $key_seconds s (AppBench):"
build/dev/bench/app/AppBench "$key_seconds"
