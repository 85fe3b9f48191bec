#!/usr/bin/env bash
# Runs a command with a private X server of its own (Xvfb, 1024x768x24) on a
# free display, and stops the server afterwards. Exit status: the command's.
# With --openbox first, the openbox window manager runs on that display too,
# so windows get real frames. With --dpi N (after --openbox, if both), the screen
# runs at N dots per inch, its size in proportion to 1024x768 at 96, and the X
# resources say Xft.dpi: N, as on a desktop of that resolution. Under
# LeakSanitizer, the font caches that the X client libraries keep for the life of
# the process are not reported (lsan.supp), and no summary of them is printed: a
# program's standard error stays its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The caller's desktop scale is not this server's: its windows are laid out by its own dpi.
unset GDK_SCALE OMBREL_SCALE
with_wm=no
if [ "${1:-}" = "--openbox" ]; then with_wm=yes; shift; fi
dpi=""
if [ "${1:-}" = "--dpi" ]; then dpi=$2; shift 2; fi
screen=1024x768x24
if [ -n "$dpi" ]; then screen="$((1024 * dpi / 96))x$((768 * dpi / 96))x24"; fi
work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
cleanup() {
  if [ -n "$wm_pid" ]; then stop "$wm_pid"; fi
  if [ -n "$xvfb_pid" ]; then stop "$xvfb_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
# -noreset: a server whose last client leaves resets itself and meanwhile refuses new ones,
# so a client connecting just after the readiness check below could be turned away.
Xvfb -displayfd 3 -screen 0 "$screen" ${dpi:+-dpi "$dpi"} -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "run-with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
if [ -n "$dpi" ]; then echo "Xft.dpi: $dpi" | xrdb -nocpp -merge; fi
if [ "$with_wm" = yes ]; then
  # Its settings and caches in the scratch folder, none from the home folder.
  XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "run-with-xvfb: openbox did not start" >&2; exit 1; }
fi
status=0
"$@" || status=$?
exit "$status"
