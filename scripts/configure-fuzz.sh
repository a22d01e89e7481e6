#!/usr/bin/env bash
# Configures build-fuzz, the clang build with libFuzzer and the sanitizers that
# the fuzz targets and the decoder agreement run share.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" clang libclang-rt-dev
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVEX_BUILD_FUZZ=ON -DMORVEX_SANITIZE=ON -DBUILD_TESTING=OFF > /dev/null
