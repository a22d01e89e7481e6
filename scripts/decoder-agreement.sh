#!/usr/bin/env bash
# Runs the decoder agreement harness (fuzz/decoder_agreement.cpp) from each
# decoder's seed corpus for SECONDS (default 300), two formats at a time, one
# core each. What a decoder and the independent readers disagree on lands in
# build-fuzz/agreement/<format>/findings/<class>/, with a reasons.txt a class.
set -euo pipefail
seconds=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
bash "$root/scripts/configure-fuzz.sh"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target decoder_agreement
run() {
  local work="$build/agreement/$1"
  rm -rf "$work" && mkdir -p "$work/corpus"
  cp -r "$root/fuzz/corpus/$1_decoder/." "$work/corpus/"
  (cd "$work" && MORVEX_FINDINGS="$work/findings" "$build/fuzz/decoder_agreement" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=4096 corpus > log.txt 2>&1) || echo "== $1: the run stopped, see $work/log.txt"
  echo "== $1: $(find "$work/findings" -name reasons.txt 2> /dev/null | wc -l) classes"
}
for pair in "jpeg gif" "png targa" "bitmap"; do
  for format in $pair; do run "$format" & done
  wait
done
