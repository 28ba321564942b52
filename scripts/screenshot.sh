#!/usr/bin/env bash
# Starts the console under Xvfb and saves a picture of its window.
# COM1 is pointed at the simulated adapter when it has been built.
# Usage: scripts/screenshot.sh [output.png]      (default docs/screenshot.png)
# BUILD_DIR chooses the build (default build/release, which is built when the console is
# missing there); it installs what it needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BUILD_DIR:-build/release}
out=${1:-docs/screenshot.png}

if [ "${1:-}" = "--inside-xvfb" ]; then
  out=$2
  console_pid=
  simulator_pid=
  first_line=$(mktemp)
  trap 'kill $console_pid $simulator_pid 2>/dev/null || true; rm -f "$first_line"' EXIT

  if [ -x "$bin/simulator/can-adapter-simulator" ]; then
    "$bin/simulator/can-adapter-simulator" --echo > "$first_line" &
    simulator_pid=$!
    for _ in $(seq 100); do
      [ -s "$first_line" ] && break
      sleep 0.1
    done
    export UART_COM1=$(head -n 1 "$first_line")
    echo "screenshot: COM1 is the simulated adapter on $UART_COM1"
  else
    echo "screenshot: no simulated adapter in $bin; COM1 is left as it is"
  fi

  "$bin/app/can-adapter-console" &
  console_pid=$!
  for _ in $(seq 100); do
    xwininfo -name Form1 > /dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1  # let the first paint finish
  import -window "$(xwininfo -name Form1 | awk '/Window id:/ {print $4}')" "$out"
  echo "screenshot: saved $out"
  exit 0
fi

scripts/setup.sh console screenshot
if [ "$bin" = build/release ] && [ ! -x "$bin/app/can-adapter-console" ]; then
  BUILD_TARGETS="can-adapter-console can-adapter-simulator" scripts/build.sh release -DCONSOLE_TESTS=OFF
fi
[ -x "$bin/app/can-adapter-console" ] || { echo "screenshot: $bin/app/can-adapter-console is not built" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1024x768x24" env BUILD_DIR="$bin" bash "$0" --inside-xvfb "$out"
