#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server of its own: one null sink
# "dtmf" (48000 Hz, mono, s16le) whose monitor is the default source, kept
# busy by a silent stream so that capture starts promptly. The command finds
# the server through XDG_RUNTIME_DIR; DTMF_SINK names the sink to play into,
# and OMBREL_PULSE_CONTROL the script that kills and starts the server again.
# Everything started here is stopped afterwards. Exit status: the command's.
# Under ThreadSanitizer, races inside PulseAudio's client libraries are not
# reported (tsan.supp); our code and PortAudio's stay checked.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="suppressions=$here/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
work=$(mktemp -d)
export OMBREL_PULSE_WORK="$work" OMBREL_PULSE_CONTROL="$here/pulse-control.sh"
cleanup() {
  "$OMBREL_PULSE_CONTROL" stop
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/rt" XDG_CONFIG_HOME="$work/rt/config" HOME="$work/home"
export JACK_NO_START_SERVER=1 PULSE_SERVER="unix:$work/rt/pulse/native"
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
"$OMBREL_PULSE_CONTROL" start
export DTMF_SINK=dtmf
status=0
"$@" || status=$?
exit "$status"
