#!/usr/bin/env bash
# Checks that BUILD/morvex.exe needs no DLL beyond what every Windows has, and
# zips it for Windows users with the README, the licence and the notices of
# the libraries linked into it: BUILD/morvex-<version>-win64.zip.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
exe="$build/morvex.exe"
[ -f "$exe" ] || { echo "windows-package: $exe is not built" >&2; exit 1; }

# The system's own DLLs; anything else would have to be shipped beside the program.
system_dll='^(kernel32|user32|shell32|advapi32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }')
foreign=$(echo "$imports" | grep -viE "$system_dll" || true)
if [ -n "$foreign" ]; then
  echo "windows-package: morvex.exe needs DLLs that Windows does not have:" $foreign >&2
  exit 1
fi
echo "windows-package: morvex.exe imports only" $imports

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name="morvex-$version-win64"
stage="$build/package/$name"
rm -rf "$build/package" && mkdir -p "$stage/licenses"
cp "$exe" "$root/README.md" "$stage/"
for notice in "$root"/LICENSE* "$root"/THIRD-PARTY-NOTICES* "$root"/doc/THIRD-PARTY-NOTICES*; do
  if [ -f "$notice" ]; then cp "$notice" "$stage/"; fi
done
# The licences of the libraries linked into the program: FreeImage and libpng
# are built for the test suite alone.
for library in libjpeg-turbo libdeflate zlib; do
  cp -r "$build/deps/share/licenses/$library" "$stage/licenses/"
done
mkdir -p "$stage/licenses/mingw-w64"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64/"
mkdir -p "$stage/licenses/nlohmann-json"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licenses/nlohmann-json/"

rm -f "$build"/morvex-*-win64.zip
(cd "$stage" && zip -q -X -r "$build/$name.zip" .)
echo "windows-package: $build/$name.zip"
unzip -l "$build/$name.zip" | sed 's/^/  /'
