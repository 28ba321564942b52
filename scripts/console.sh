#!/usr/bin/env bash
# Sets up the machine, builds the console and opens it on the simulated adapter.
# COM1 is pointed at a pseudo-terminal whose far end echoes every frame the
# console sends and reports two generated frames a second.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_TARGETS="console can-simulator" scripts/build.sh release
bin=build/release

first_line=$(mktemp)
"$bin/simulator/can-simulator" --echo --generate --rate 2 --mix tTeE > "$first_line" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; rm -f "$first_line"' EXIT
slave=
for _ in $(seq 100); do
  slave=$(head -n 1 "$first_line")
  [ -n "$slave" ] && break
  sleep 0.1
done
[ -n "$slave" ] || { echo "console: the simulated adapter did not start" >&2; exit 1; }
echo "console: simulated adapter on $slave, reachable as COM1"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "console: no display found; running under Xvfb (close with Ctrl+C)"
  UART_COM1="$slave" xvfb-run -a -s "-screen 0 1280x800x24" "$bin/app/console"
else
  UART_COM1="$slave" "$bin/app/console"
fi
