#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server of its own: one null sink
# "dtmf" (48000 Hz, mono, s16le) whose monitor is the default source, kept
# busy by a silent stream so that capture starts promptly. The command finds
# the server through XDG_RUNTIME_DIR; DTMF_SINK names the sink to play into.
# Everything started here is stopped afterwards. Exit status: the command's.
# Under ThreadSanitizer, races inside PulseAudio's client libraries are not
# reported (tsan.supp); our code and PortAudio's stay checked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="suppressions=$here/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/rt" XDG_CONFIG_HOME="$work/rt/config" HOME="$work/home"
export JACK_NO_START_SERVER=1 PULSE_SERVER="unix:$work/rt/pulse/native"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
cat > "$work/test.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=dtmf rate=48000 channels=1 format=s16le sink_properties=device.description=DTMF_Test
set-default-sink dtmf
set-default-source dtmf.monitor
PA
pulseaudio -n -F "$work/test.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --log-target=stderr >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "run-with-pulse: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
pacat --playback --raw --format=s16le --rate=48000 --channels=1 --latency-msec=20 -d dtmf /dev/zero &
pids+=($!)
export DTMF_SINK=dtmf
status=0
"$@" || status=$?
exit "$status"
