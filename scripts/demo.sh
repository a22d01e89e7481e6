#!/usr/bin/env bash
# Converts the bundled example into a scratch copy, so the checkout stays clean,
# then shows the size and the surface words that each texture with a sidecar got.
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
for sidecar in textures/e1u1/*.wal_json; do
  texture=${sidecar%.wal_json}.wal
  [ -f "$texture" ] || continue
  # The header's width and height from byte 32, flags and contents (unsigned) from
  # byte 88 and value (signed) from byte 96: 32-bit words.
  read -r width height < <(od -An -tu4 -j32 -N8 --endian=little "$texture")
  read -r flags contents < <(od -An -tu4 -j88 -N8 --endian=little "$texture")
  read -r value < <(od -An -td4 -j96 -N4 --endian=little "$texture")
  echo "$texture, from $sidecar: $width x $height, flags $flags, contents $contents, value $value"
done
exit "$status"
