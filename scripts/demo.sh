#!/usr/bin/env bash
# Converts the bundled example into a scratch copy, so the checkout stays clean.
set -euo pipefail
binary=$(realpath "${1:-build/morvex}")
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/build/demo"
rm -rf "$work" && mkdir -p "$work"
cp -r "$root/example/." "$work/"
cd "$work"
status=0
"$binary" -PALette example.act -Folder textures/e1u1 -SetAlpha 128 -PreView preview.html < /dev/null || status=$?
echo "(exit status $status)"
exit "$status"
