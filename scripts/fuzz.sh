#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 20) from its seed corpus.
# With SEED, the mutations follow that seed, so a short run explores the same
# inputs each time (CI's); without it each run takes new ones.
# Findings land in build-fuzz/findings/<target>/.
set -euo pipefail
seconds=${1:-20}
seed=${2:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
bash "$root/scripts/configure-fuzz.sh"
cmake --build "$build" -j "$(nproc)"
status=0
for target in "$build"/fuzz/fuzz_*; do
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work="$build/findings/$name"
  rm -rf "$work" && mkdir -p "$work/corpus"
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/corpus/"
  echo "== $name ($seconds s)"
  # An input that runs for 10 s counts as a hang, so the budget holds.
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -seed="$seed" -timeout=10 -print_final_stats=1 \
          corpus > log.txt 2>&1); then
    status=1
    tail -n 40 "$work/log.txt"
  fi
  grep -E 'stat::number_of_executed_units|crash-|leak-|timeout-' "$work/log.txt" | head -n 5 || true
done
exit $status
