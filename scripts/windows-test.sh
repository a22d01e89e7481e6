#!/usr/bin/env bash
# Runs the cross-built test suite under wine, then converts the bundled example
# and a generated mixed set of images with both builds and checks that the
# Windows program wrote the same textures, byte for byte, and the same
# transcripts, apart from their CRLF line ends and the rule, which is U+2500 on
# Windows and may be "-" on a terminal without UTF-8.
#
#   scripts/windows-test.sh [WINDOWS_BUILD] [LINUX_BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
linux=$(cd "${2:-$root/build}" && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

fail() {
  echo "windows-test: $*" >&2
  exit 1
}

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || fail "wine64 is not installed"
wineserver=$(dirname "$wine")/wineserver
# Wine starts without address-space randomisation, as the suite does (see
# CMakeLists.txt): with it, a wine process now and then finds its fixed-address
# shared user data taken and ends before the program starts.
fixed_layout=()
if command -v setarch > /dev/null; then fixed_layout=(setarch x86_64 -R); fi
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# One wine server for the whole run, so that every test does not start its own
# (one already serving the prefix does as well).
"$wineserver" -p 2> /dev/null || true
trap '"$wineserver" -k 2> /dev/null || true' EXIT
# The prefix is booted before any test, with its output in a log: a wine
# service that a test's program starts instead inherits that program's
# standard handles, the test's output pipe among them, and holds it open for as
# long as the server runs, so the test never sees its output end. (The suite
# boots the prefix itself too, in its wine_prefix set-up, for ctest run alone.)
"${fixed_layout[@]}" "$wine" wineboot --init < /dev/null > "$build/wineboot.log" 2>&1 \
  || fail "wine could not set up $WINEPREFIX (see $build/wineboot.log)"

# The example is checked even when a test fails, so that one run tells both.
suite=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" || suite=$?

# The example is converted by the program as a Windows user gets it, from the zip.
echo "windows-test: the example, on Linux and under wine"
zip=$(ls "$build"/morvex-*-win64.zip 2> /dev/null | head -n 1)
[ -n "$zip" ] || fail "no morvex-*-win64.zip in $build (make windows makes it)"
# Everything lies in one folder named like the zip, the program without its
# debug sections; two zips made from the same build and sources seconds apart
# are the same, byte for byte.
folder=$(basename "$zip" .zip)
outside=$(unzip -Z1 "$zip" | grep -v "^$folder/" || true)
[ -z "$outside" ] || fail "the zip has entries outside $folder/: $outside"
rm -rf "$build/unzipped" && mkdir -p "$build/unzipped"
unzip -q "$zip" -d "$build/unzipped"
program="$build/unzipped/$folder/morvex.exe"
if x86_64-w64-mingw32-objdump -h "$program" | grep -q ' \.debug_'; then fail "$program has debug sections"; fi
bash "$root/scripts/windows-package.sh" "$build" "$build/repacked/first" > /dev/null
sleep 2
bash "$root/scripts/windows-package.sh" "$build" "$build/repacked/second" > /dev/null
cmp -s "$build/repacked/first/$folder.zip" "$build/repacked/second/$folder.zip" \
  || fail "two zips of the same build differ: $build/repacked"
work="$build/demo"
rm -rf "$work" && mkdir -p "$work"
cp -r "$root/example/." "$work/"
bash "$root/scripts/demo.sh" "$linux/morvex" > "$build/demo-linux.txt" || true
linux_demo="$root/build/demo"
status=0
(cd "$work" && "${fixed_layout[@]}" "$wine" "$program" -PALette example.act -Folder textures/e1u1 -SetAlpha 128 \
  -PreView preview.html < /dev/null > "$build/demo-windows.txt" 2> "$build/demo-windows.err") || status=$?
echo "(exit status $status)" >> "$build/demo-windows.txt"

# Every texture on either side of two runs (folders $1 and $2), compared with
# the other side's; $3 names the run. Prints the textures.
same_textures() {
  local found texture
  found=$( (cd "$1" && find . -name '*.wal'; cd "$2" && find . -name '*.wal') | sort -u)
  [ -n "$found" ] || fail "$3: the run wrote no texture"
  for texture in $found; do
    cmp -s "$1/$texture" "$2/$texture" || fail "$3: ${texture#./} differs between the two builds"
  done
  echo "$found"
}
textures=$(same_textures "$linux_demo" "$work" "the example")
# The preview page too, byte for byte.
cmp -s "$linux_demo/preview.html" "$work/preview.html" || fail "preview.html differs between the two builds"

# The program's lines end in CRLF (the last line, added above, in LF alone).
if head -n -1 "$build/demo-windows.txt" | grep -qv $'\r$'; then
  fail "a line of the Windows transcript does not end in CRLF: $build/demo-windows.txt"
fi
# The run's own lines, up to the exit status; demo.sh's lines after it are its own.
# The run's time is left out of the comparison: under wine it may be longer.
normalize() { tr -d '\r' < "$1" | sed 's/\xe2\x94\x80/-/g' | sed '/^(exit status /q'; }
without_time() { normalize "$1" | sed 's/^\(Converted [0-9]* file(s) in \).*s$/\1(time)/'; }
if ! diff -u <(without_time "$build/demo-linux.txt") <(without_time "$build/demo-windows.txt"); then
  fail "the example's transcripts differ: $build/demo-linux.txt and $build/demo-windows.txt"
fi
echo "windows-test: $(echo "$textures" | wc -l) textures and the transcript match the Linux build's"

# A mixed set of every format's variants, written by the Linux build's generator
# (the same bytes every time), converted by each program in a fresh copy of its
# own.
echo "windows-test: the mixed set, on Linux and under wine"
mixed="$build/mixed"
rm -rf "$mixed" && mkdir -p "$mixed"
"$linux/make_mixed_set" "$mixed/source/textures/mix" || fail "the mixed set could not be written"
cp "$root/example/example.act" "$mixed/source/"
cp -r "$mixed/source" "$mixed/linux" && cp -r "$mixed/source" "$mixed/windows"
convert_mixed() { "$@" -PALette example.act -Folder textures/mix -SetAlpha 128 < /dev/null; }
status=0
(cd "$mixed/linux" && convert_mixed "$linux/morvex" > "$mixed/linux.txt" 2> "$mixed/linux.err") || status=$?
echo "(exit status $status)" >> "$mixed/linux.txt"
status=0
(cd "$mixed/windows" && convert_mixed "${fixed_layout[@]}" "$wine" "$program" \
  > "$mixed/windows.txt" 2> "$mixed/windows.err") || status=$?
echo "(exit status $status)" >> "$mixed/windows.txt"

mixed_textures=$(same_textures "$mixed/linux" "$mixed/windows" "the mixed set")
if head -n -1 "$mixed/windows.txt" | grep -qv $'\r$'; then
  fail "a line of the Windows transcript does not end in CRLF: $mixed/windows.txt"
fi
if ! diff -u <(without_time "$mixed/linux.txt") <(without_time "$mixed/windows.txt"); then
  fail "the mixed set's transcripts differ: $mixed/linux.txt and $mixed/windows.txt"
fi
refused=$(grep -cE ': (unable to read|image too small|image dimensions not a power of two)!' "$mixed/linux.txt" || true)
echo "windows-test: mixed set of $(find "$mixed/source/textures/mix" -type f | wc -l) images:" \
  "$(echo "$mixed_textures" | wc -l) textures, $refused refused, and the transcript match the Linux build's"
[ "$suite" -eq 0 ] || fail "the test suite failed under wine"
