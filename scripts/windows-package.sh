#!/usr/bin/env bash
# Checks that BUILD/morvex.exe needs no DLL beyond what every Windows has, and
# zips it, without its debug sections, for Windows users with the README and
# doc/windows.md, the licence and the notices of the libraries linked into it, all in one folder
# morvex-<version>-win64/: BUILD/morvex-<version>-win64.zip (or in OUT), the
# same bytes from every build of one commit.
#
#   scripts/windows-package.sh [BUILD] [OUT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
out=$(mkdir -p "${2:-$build}" && cd "${2:-$build}" && pwd)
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
# The time of every file of the zip and of the program's header: the commit's
# (or SOURCE_DATE_EPOCH's, as reproducible builds set it).
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2> /dev/null || echo 0)}
stage="$out/package/$name"
rm -rf "$out/package" && mkdir -p "$stage/licenses"
# The program as users run it carries no debug sections or symbols (the build's own keeps
# them, for the debugger), and its header the time above, not the link's.
SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip --strip-all -o "$stage/morvex.exe" "$exe"
cp "$root/README.md" "$stage/"
# The README links to the Windows page as doc/windows.md.
mkdir -p "$stage/doc"
cp "$root/doc/windows.md" "$stage/doc/"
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

# The same zip from the same commit, byte for byte: every entry with that
# time, the same permissions, in name order, no extra fields of the machine.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage/morvex.exe"
find "$stage" -exec touch -h -d "@$epoch" {} +
rm -f "$out"/morvex-*-win64.zip
(cd "$out/package" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$name.zip")
echo "windows-package: $out/$name.zip"
unzip -l "$out/$name.zip" | sed 's/^/  /'
