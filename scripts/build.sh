#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
# Usage: [BUILD_TARGETS="a b"] scripts/build.sh <name> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
log=$(mktemp)
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "build/$name" -j"$(nproc)" "${targets[@]}"
