#!/usr/bin/env bash
# Fuzzes the CAN line codec for a bounded time, then replays the committed seed corpus.
# Usage: scripts/fuzz.sh <builddir> <seconds>   (builddir configured with -DCONSOLE_FUZZ=ON and clang)
# libFuzzer grows a temporary copy of fuzz/corpus, so the committed corpus is never written to.
# A crash leaves its input in <builddir>/fuzz-artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
fuzzer="$build/fuzz/can_line_fuzzer"
[ -x "$fuzzer" ] || { echo "fuzz: $fuzzer not built (configure with -DCONSOLE_FUZZ=ON and clang)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp fuzz/corpus/* "$work/corpus/"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

if ! "$fuzzer" -max_total_time="$seconds" -max_len=256 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work/corpus" > "$work/log" 2>&1; then
  tail -n 60 "$work/log"
  echo "fuzz: FAILED, input saved in $artifacts/" >&2
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1 || true)
grown=$(find "$work/corpus" -type f | wc -l)

seeds=(fuzz/corpus/*)
if ! "$fuzzer" "${seeds[@]}" > "$work/replay.log" 2>&1; then
  cat "$work/replay.log"
  echo "fuzz: FAILED replaying the committed corpus" >&2
  exit 1
fi
echo "fuzz: ${runs:-?} inputs in ${seconds} s, ${coverage:-cov: ?}, corpus grew to ${grown} inputs, no crash;" \
  "replayed ${#seeds[@]} committed seeds"
