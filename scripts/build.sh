#!/usr/bin/env bash
# Configures and builds one flavour of the project into build/<name>.
# Usage: scripts/build.sh <name> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1; shift
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "build-$name.log" 2>&1 || { cat "build-$name.log"; exit 1; }
rm -f "build-$name.log"
cmake --build "build/$name" -j"$(nproc)"
