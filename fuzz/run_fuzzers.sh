#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time on its seeds.
# Usage: fuzz/run_fuzzers.sh BUILD_FOLDER SECONDS_EACH
# A target that finds a crash, a hang, a leak or undefined behaviour stops
# with its report; its input is kept under BUILD_FOLDER/fuzz-artifacts/.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=0
# The scenario and trajectory readers open files relative to the working
# folder, as the program does from its staged folder.
cd "$build/bin"
for fuzzer in "$build"/fuzzers/*_fuzzer; do
  name=$(basename "$fuzzer")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  log="$artifacts/$name.log"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$corpus" "$build/fuzz-seeds/$name" \
      > "$log" 2>&1; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "$name: FAULT (report in $log)"
    tail -n 40 "$log"
    failed=1
  fi
done
exit $failed
