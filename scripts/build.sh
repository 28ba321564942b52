#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
# Usage: [BUILD_TARGETS="a b"] scripts/build.sh <name> [cmake options...]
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
log=$(mktemp)
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${hardening[@]}" "$@" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "build/$name" -j"$(nproc)" "${targets[@]}"
