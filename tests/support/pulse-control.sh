#!/usr/bin/env bash
# Controls the private PulseAudio server of a test run (see run-with-pulse.sh),
# whose folder is OMBREL_PULSE_WORK:
#   start   start the server, its null sink "dtmf" and a silent stream into it,
#           and wait until the sink runs
#   kill    kill the server at once, as a crash would (its silent stream ends too)
#   pid     print the server's process id
#   stop    stop everything started here
set -euo pipefail
work=${OMBREL_PULSE_WORK:?run beside tests/support/run-with-pulse.sh}
pids="$work/pids"
touch "$pids"

start() {
  pactl info >/dev/null 2>&1 && return 0 # already answering
  cat > "$work/test.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=dtmf rate=48000 channels=1 format=s16le sink_properties=device.description=DTMF_Test
set-default-sink dtmf
set-default-source dtmf.monitor
PA
  pulseaudio -n -F "$work/test.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --log-target=stderr >>"$work/pulse.log" 2>&1 &
  echo "$!" > "$work/server"
  echo "$!" >> "$pids"
  for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { echo "pulse-control: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
  # A silent stream keeps the sink running, so that capture starts promptly.
  pacat --playback --raw --format=s16le --rate=48000 --channels=1 --latency-msec=20 -d dtmf \
    /dev/zero >/dev/null 2>&1 &
  echo "$!" >> "$pids"
  for _ in $(seq 200); do
    pactl list short sinks 2>/dev/null | grep -q "dtmf.*RUNNING" && break
    sleep 0.05
  done
}

case "${1:-}" in
  start) start ;;
  kill) kill -KILL "$(cat "$work/server")" 2>/dev/null || true ;;
  pid) cat "$work/server" ;;
  stop)
    while read -r p; do kill "$p" 2>/dev/null || true; done < "$pids"
    while read -r p; do kill -CONT "$p" 2>/dev/null || true; done < "$pids"
    : > "$pids" ;;
  *) echo "usage: pulse-control.sh start|kill|pid|stop" >&2; exit 2 ;;
esac
