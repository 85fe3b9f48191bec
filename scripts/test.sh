#!/usr/bin/env bash
# Sets up, builds and runs every test of Ombrel: the format check; the whole
# suite in the optimised build with warnings as errors; the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer; the tests where
# threads meet under ThreadSanitizer. Ends with one "N passed, N failed" line.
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

run_suite dev
run_suite asan
run_suite tsan -L threads

echo "$passed passed, $failed failed"
exit "$status"
