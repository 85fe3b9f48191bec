#!/usr/bin/env bash
# Sets up, builds and runs every test of Ombrel: the format check; the whole
# suite in the optimised build with warnings as errors; the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer; the tests where
# threads meet under ThreadSanitizer; everything built with Clang too, its
# engine and decoder suites run, and its traces compared with GCC's.
# Ends with one "N passed, N failed" line.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh || exit 1
bash scripts/check-format.sh || exit 1

passed=0
failed=0
status=0
run_suite() { # preset, then extra ctest arguments
  local preset=$1
  shift
  echo "=== build: $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON >/dev/null || { status=1; return; }
  cmake --build --preset "$preset" -j "$jobs" || { status=1; return; }
  echo "=== tests: $preset"
  local log
  log=$(mktemp)
  ctest --preset "$preset" -j "$jobs" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total bad
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  [ "$rc" -eq 0 ] || status=1
  rm -f "$log"
}

# The engine must give the same results to the bit whichever compiler built it:
# both builds' traces of one noisy recording with keys, in every mode.
compare_compilers() {
  echo "=== traces: gcc against clang"
  local raw
  raw=$(mktemp)
  sox -R -n -t raw -r 48000 -e signed -b 16 -c 1 "$raw" synth 2 whitenoise vol 0.05 : \
    synth 0.2 sine 770 synth 0.2 sine mix 1336 vol 0.4 : synth 0.3 pinknoise vol 0.1 : \
    synth 0.15 sine 941 synth 0.15 sine mix 1633 vol 0.3 : synth 0.3 sine 440 vol 0.2 2>/dev/null
  local mode ok=1
  for mode in "" --agc --strict; do
    if ! cmp -s <(build/dev/cli/ombrel-decode --trace $mode - <"$raw") \
      <(build/clang/cli/ombrel-decode --trace $mode - <"$raw"); then
      echo "traces differ between the compilers (mode: ${mode:-default})"
      ok=0
    fi
  done
  rm -f "$raw"
  if [ "$ok" -eq 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)) status=1; fi
}

run_suite dev
run_suite asan
run_suite tsan -L threads
run_suite clang -L engine
compare_compilers

echo "$passed passed, $failed failed"
exit "$status"
