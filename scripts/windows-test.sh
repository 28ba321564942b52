#!/usr/bin/env bash
# The Windows build and its tests: `scripts/build.sh windows` (Qt for Windows if
# not cached, the console, uart.dll, the zip and the installer), then under
# wine on Xvfb the Windows build's tests and one run of the console unpacked
# from the zip (Open COM, Send, rows received, Exit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh windows
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/windows --output-on-failure
xvfb-run -a -s "-screen 0 1280x1024x24" python3 packaging/windows/packed_console_run.py build/windows/can-adapter-console-*-win64.zip
