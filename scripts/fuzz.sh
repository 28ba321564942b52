#!/usr/bin/env bash
# Fuzzes for a bounded time, then replays the committed seed corpora:
#   the CAN line codec (seeds fuzz/corpus) for <seconds>,
#   the receive path, line framer and codec (seeds fuzz/framer_corpus), for half of it;
#   the slcan translation both ways (seeds fuzz/slcan_corpus), for half of it.
# Usage: scripts/fuzz.sh <builddir> <seconds>   (builddir configured with -DCONSOLE_FUZZ=ON and clang)
# libFuzzer grows a temporary copy of each corpus, so the committed corpora are never written to.
# A crash leaves its input in <builddir>/fuzz-artifacts/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzzer_path() {
  local path="$build/fuzz/$1"
  [ -x "$path" ] || { echo "fuzz: $path not built (configure with -DCONSOLE_FUZZ=ON and clang)" >&2; exit 1; }
  echo "$path"
}

# fuzz <fuzzer> <committed corpus> <seconds> <max input length>: prints one summary line.
fuzz() {
  local name=$1 seeds=$2 time=$3 max_len=$4
  local fuzzer corpus="$work/$name" log="$work/$name.log"
  fuzzer=$(fuzzer_path "$name")
  mkdir "$corpus"
  cp "$seeds"/* "$corpus/"
  if ! "$fuzzer" -max_total_time="$time" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name FAILED, input saved in $artifacts/" >&2
    exit 1
  fi
  local runs coverage grown
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  grown=$(find "$corpus" -type f | wc -l)
  echo "fuzz: $name: ${runs:-?} inputs in $time s, ${coverage:-cov: ?}, corpus grew to $grown inputs, no crash"
}

# replay <fuzzer> <committed corpus>: runs every committed seed once; prints how many.
replay() {
  local name=$1 seeds=$2
  local fuzzer log="$work/$name.replay.log"
  fuzzer=$(fuzzer_path "$name")
  local files=("$seeds"/*)
  if ! "$fuzzer" "${files[@]}" > "$log" 2>&1; then
    cat "$log"
    echo "fuzz: $name FAILED replaying $seeds" >&2
    exit 1
  fi
  echo "${#files[@]} of $seeds"
}

fuzz can_line_fuzzer fuzz/corpus "$seconds" 256
fuzz line_framer_fuzzer fuzz/framer_corpus "$(( (seconds + 1) / 2 ))" 1024
fuzz slcan_fuzzer fuzz/slcan_corpus "$(( (seconds + 1) / 2 ))" 1024
codec_seeds=$(replay can_line_fuzzer fuzz/corpus)
framer_seeds=$(replay line_framer_fuzzer fuzz/framer_corpus)
slcan_seeds=$(replay slcan_fuzzer fuzz/slcan_corpus)
echo "fuzz: replayed the committed seeds, $codec_seeds, $framer_seeds and $slcan_seeds, no crash"
