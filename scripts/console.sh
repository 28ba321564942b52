#!/usr/bin/env bash
# Sets up the machine, builds the console and opens it on the simulated adapter.
# COM1 is pointed at a pseudo-terminal whose far end echoes every frame the
# console sends and reports two generated frames a second once the port is open. It
# installs only what the console needs (scripts/setup.sh console) and builds no tests.
# Without a display the console runs under Xvfb.
# Usage: scripts/console.sh [--stop-after SECONDS] [--screenshot FILE]
#   --stop-after  stops the console after that many seconds (otherwise it runs until
#                 its window is closed or Ctrl+C)
#   --screenshot  once the window is up, clicks Open COM and saves a picture of the
#                 window when the first frames are listed (on X; Xvfb where there is none);
#                 docs/screenshot.png is made so, and tests/app/tst_screenshot_layout checks it
#                 still shows the window's layout
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release

inside_xvfb=
if [ "${1:-}" = "--inside-xvfb" ]; then inside_xvfb=1; shift; fi
args=("$@")
stop_after=
screenshot=
usage="usage: scripts/console.sh [--stop-after SECONDS] [--screenshot FILE]"
while [ $# -gt 0 ]; do
  case $1 in
    --stop-after) stop_after=${2:?--stop-after needs a number of seconds}; shift 2 ;;
    --screenshot) screenshot=${2:?--screenshot needs a file name}; shift 2 ;;
    --help) echo "$usage"; exit 0 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

if [ -z "$inside_xvfb" ]; then
  purposes=(console)
  [ -z "$screenshot" ] || purposes+=(screenshot)
  scripts/setup.sh "${purposes[@]}"
  BUILD_TARGETS="can-adapter-console can-adapter-simulator" scripts/build.sh release -DCONSOLE_TESTS=OFF
  # The screenshot's clicks and picture need X.
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { [ -n "$screenshot" ] && [ -z "${DISPLAY:-}" ]; }; then
    echo "console: no X display found; running under Xvfb (close with Ctrl+C)"
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside-xvfb "${args[@]}"
  fi
fi

# The console's environment where the session gives none: a runtime folder of its own (Qt wants
# XDG_RUNTIME_DIR) and a UTF-8 locale (Qt switches to one, and says so, where the locale is not).
runtime=
console_env=()
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d)  # mode 0700, as Qt requires
  console_env+=(XDG_RUNTIME_DIR="$runtime")
fi
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || console_env+=(LC_ALL=C.UTF-8)

first_line=$(mktemp)
"$bin/simulator/can-adapter-simulator" --echo --generate --rate 2 --mix tTeE > "$first_line" &
simulator=$!
console=
# Whatever way the run ends, nothing started here outlives it.
stop_all() {
  [ -z "$console" ] || kill "$console" 2>/dev/null || true
  kill "$simulator" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$first_line"
  [ -z "$runtime" ] || rm -rf "$runtime"
}
trap stop_all EXIT
slave=
for _ in $(seq 100); do
  slave=$(head -n 1 "$first_line")
  [ -n "$slave" ] && break
  sleep 0.1
done
[ -n "$slave" ] || { echo "console: the simulated adapter did not start" >&2; exit 1; }
echo "console: simulated adapter on $slave, reachable as COM1: press Open COM to see the simulated adapter's frames"

env "${console_env[@]}" UART_COM1="$slave" "$bin/app/can-adapter-console" &
console=$!

# On an X display, report when the window is there (xwininfo cannot see native Wayland windows).
window=
if [ -n "${DISPLAY:-}" ]; then
  for _ in $(seq 200); do
    window=$(xwininfo -name Form1 2>/dev/null | awk '/Window id:/ {print $4}' || true)
    [ -n "$window" ] && { echo "console: window \"Form1\" is up"; break; }
    kill -0 "$console" 2>/dev/null || break
    sleep 0.1
  done
fi
if [ -n "$screenshot" ]; then
  [ -n "$window" ] || { echo "console: the window did not come up" >&2; exit 1; }
  sleep 1  # let the first paint finish
  xdotool mousemove --window "$window" 379 52 click 1  # Open COM, at its place in the window
  sleep 2  # four frames at two a second
  import -window "$window" "$screenshot"  # the window alone, as docs/screenshot.png shows it
  echo "console: opened COM1 and saved a screenshot in $screenshot"
fi

if [ -n "$stop_after" ]; then
  for _ in $(seq "$(( stop_after * 10 ))"); do
    kill -0 "$console" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$console" 2>/dev/null; then
    kill -TERM "$console"
    wait "$console" || true
    console=
    echo "console: stopped after $stop_after s"
    exit 0
  fi
fi
status=0
wait "$console" || status=$?
console=
echo "console: the console ended with status $status"
exit "$status"
