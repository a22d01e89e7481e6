#!/usr/bin/env bash
# clang-tidy with the committed .clang-tidy over every source of src/ (headers
# through the files that include them); any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-tidy}
cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF > /dev/null
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "$root/src/.*"
