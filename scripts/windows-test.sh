#!/usr/bin/env bash
# The Windows build and its tests: `scripts/build.sh windows` (Qt for Windows if
# not cached, the console, uart.dll, the zip and the installer), then under
# wine on Xvfb the Windows build's tests, one run of the console unpacked from
# the zip (Open COM, Send, rows received, Exit), the zip's notices, and the
# installer: through its pages and silently, for the current user and for all
# users, each time run, then uninstalled right after Exit leaving nothing
# (screenshots of its pages in build/windows/installer-pages/). Last, the
# Qt-free parts cross-built on their own with only the toolchain file, linked
# statically (build/windows-core/), and their tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh windows
screen=(xvfb-run -a -s "-screen 0 1280x1024x24")
"${screen[@]}" ctest --test-dir build/windows --output-on-failure
"${screen[@]}" python3 packaging/windows/packed_console_run.py build/windows/can-adapter-console-*-win64.zip
python3 packaging/windows/check_notices.py --zip build/windows/can-adapter-console-*-win64.zip \
  --qt-version "$(cat "$(scripts/qt-windows.sh)/debian-version")"
"${screen[@]}" python3 packaging/windows/installer_run.py build/windows/can-adapter-console-*-win64.exe \
  build/windows/installer-pages
scripts/build.sh windows-core -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCONSOLE_CORE_ONLY=ON
"${screen[@]}" ctest --test-dir build/windows-core --output-on-failure
