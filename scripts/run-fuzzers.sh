#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and runs each bin/*_fuzz for a fixed number
# of inputs or at most FUZZ_SECONDS (whichever ends first, so that the whole run stays short),
# starting from its committed seeds in fuzz/corpus/<target>/. Any crash, sanitizer
# report or leak fails the run; the input that caused it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${FUZZ_RUNS:-200000}
seconds=${FUZZ_SECONDS:-15}

cmake --preset fuzz
cmake --build --preset fuzz

shopt -s nullglob
fuzzers=(build/fuzz/bin/*_fuzz)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets were built" >&2
  exit 1
fi
artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  mkdir -p "$scratch/$name"
  corpora=("$scratch/$name")
  [ -d "fuzz/corpus/$name" ] && corpora+=("fuzz/corpus/$name")
  echo "== $name: $runs runs, at most ${seconds} s"
  "$fuzzer" -runs="$runs" -max_total_time="$seconds" -seed=1 -max_len=9000 -timeout=30 \
    -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "${corpora[@]}" \
    > "$scratch/$name.log" 2>&1 || { tail -n 60 "$scratch/$name.log"; echo "run-fuzzers: $name failed" >&2; exit 1; }
  grep -E '^(stat::number_of_executed_units|Done )' "$scratch/$name.log" || true
done
echo "run-fuzzers: all ${#fuzzers[@]} targets passed"
