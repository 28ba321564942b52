#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole test suite:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer build, every test;
#   2. ThreadSanitizer build of the Qt-free parts, their tests;
#   3. the codec, line-framing and slcan fuzzers (clang, libFuzzer) for a bounded time, from committed seeds;
#   4. the Windows build (Qt for Windows, the console, zip and installer), its tests under wine,
#      then the Qt-free parts cross-built on their own (core only) and their tests under wine;
#   5. the normal build, every test and a short run of each benchmark.
# Ends with CTest's summary of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

echo "== ASan + UBSan build"
scripts/build.sh asan -DCONSOLE_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/tests/leak_suppressions.txt" \
  ctest --test-dir build/asan --output-on-failure -j"$jobs" -LE bench

echo "== ThreadSanitizer build (Qt-free parts)"
scripts/build.sh tsan -DCONSOLE_SANITIZE=thread -DCONSOLE_CORE_ONLY=ON
ctest --test-dir build/tsan --output-on-failure -j"$jobs" -LE bench

echo "== Fuzzing the codec and the line framing"
BUILD_TARGETS="can_line_fuzzer line_framer_fuzzer slcan_fuzzer" scripts/build.sh fuzz -DCONSOLE_FUZZ=ON -DCONSOLE_CORE_ONLY=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
scripts/fuzz.sh build/fuzz "$fuzz_seconds"

echo "== Windows build, its tests and the packed console under wine"
scripts/windows-test.sh

echo "== Normal build"
scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j"$jobs"
