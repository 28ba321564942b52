#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
# Usage: [BUILD_TARGETS="a b"] scripts/build.sh <name> [cmake options...]
# "windows" is the Windows cross-build: the machine's set-up, Qt for Windows
# (scripts/qt-windows.sh, cached), then the whole project, packed as a zip and an
# installer (build/windows/).
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
# The release build, which the Debian package is made from, is hardened as Debian hardens its
# packages: with the compiler and linker flags dpkg-buildflags gives for every hardening feature
# (fortify, stack protector, relro and bind-now among them).
hardening=()
if [ "$name" = release ]; then
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  hardening=(-DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)"
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)"
    -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)")
fi
if [ "$name" = windows ]; then
  scripts/setup.sh test
  qt=$(scripts/qt-windows.sh)
  set -- -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCONSOLE_MINGW_SHARED_RUNTIME=ON \
    -DCONSOLE_MINGW_EXTRA_ROOT="$qt" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@"
fi
log=$(mktemp)
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCONSOLE_TESTS=ON "${hardening[@]}" "$@" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "build/$name" -j"$(nproc)" "${targets[@]}"
if [ "$name" = windows ] && [ -z "${BUILD_TARGETS:-}" ] && [ -f "build/$name/CPackConfig.cmake" ]; then
  (cd "build/$name" && cpack -G ZIP > cpack-zip.log && cpack -G NSIS > cpack-nsis.log) ||
    { cat "build/$name"/cpack-*.log; exit 1; }
  ls -l "build/$name"/*-win64.zip "build/$name"/*-win64.exe
fi
