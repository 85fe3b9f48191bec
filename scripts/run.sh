#!/usr/bin/env bash
# Sets up, builds and starts Ombrel's window, recording what the default input
# hears. Arguments go to ombrel (--strict, --help, --version). Without a display
# it says so and shows ombrel-decode on a sample recording of all sixteen keys.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Only the two programs: the test command builds the tests and benchmarks. The
# build's own lines go to a log that is shown only when the build fails.
log=build/run-build.log
mkdir -p build
echo "Building ombrel and ombrel-decode (the first time takes a while)..."
if ! { cmake --preset dev && cmake --build --preset dev -j "$(nproc)" --target ombrel ombrel-decode; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "The build failed; all of its output is in $log."
  exit 1
fi

display_answers() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if display_answers; then
  export JACK_NO_START_SERVER=1 # capture goes through the desktop's sound server or ALSA
  exec build/dev/app/ombrel "$@"
fi

if [ -n "${DISPLAY:-}" ]; then why="no X server answers at DISPLAY=$DISPLAY"; else why="DISPLAY is not set"; fi
echo "The Ombrel window needs a display ($why); here is ombrel-decode on a sample recording instead."
sample=$(mktemp --suffix=.wav)
trap 'rm -f "$sample"' EXIT
# Every key as its two tones for 100 ms, then 100 ms of silence.
declare -A low=([1]=697 [2]=697 [3]=697 [A]=697 [4]=770 [5]=770 [6]=770 [B]=770
                [7]=852 [8]=852 [9]=852 [C]=852 ['*']=941 [0]=941 ['#']=941 [D]=941)
declare -A high=([1]=1209 [4]=1209 [7]=1209 ['*']=1209 [2]=1336 [5]=1336 [8]=1336 [0]=1336
                 [3]=1477 [6]=1477 [9]=1477 ['#']=1477 [A]=1633 [B]=1633 [C]=1633 [D]=1633)
chain=()
for key in 1 2 3 A 4 5 6 B 7 8 9 C '*' 0 '#' D; do
  chain+=(synth 0.1 sine "${low[$key]}" sine "${high[$key]}" remix - gain -6 : \
          synth 0.1 sine 0 remix - gain -100 :)
done
unset 'chain[${#chain[@]}-1]'
sox -q -n -r 48000 -c 1 -b 16 "$sample" "${chain[@]}"

echo "Decoding a sample recording of the keys 123A456B789C*0#D:"
build/dev/cli/ombrel-decode "$sample"
