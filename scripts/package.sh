#!/usr/bin/env bash
# Builds the Debian package in BUILD (default build-package) without the tests
# and checks it with lintian; lintian's errors and warnings fail the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-package}
# The program alone, with its runtime libraries: the test-only ones (FreeImage,
# libpng, GoogleTest) are made unfindable, so a configure that looked for one
# fails here.
# Debian's hardening flags, all of them, as dpkg-buildflags gives them to packages.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Every file of the package carries the commit's time (or the one given, as
# reproducible builds set it), so that one commit always gives the same .deb.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2> /dev/null || echo 0)}
export SOURCE_DATE_EPOCH
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_FreeImage=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/morvex_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/morvex_*.deb)
echo "== $deb"
# Packed again two seconds later, the same bytes.
first=$(sha256sum < "$deb")
sleep 2
(cd "$build" && cpack -G DEB > /dev/null)
[ "$(sha256sum < "$deb")" = "$first" ] || { echo "packing the same build again gave another $deb" >&2; exit 1; }
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
lintian --info --fail-on error,warning --suppress-tags-from-file "$root/cmake/lintian-overrides" "$deb"

# The packaged program runs and its completion offers the options.
unpacked="$build/unpacked"
rm -rf "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/morvex" -Help < /dev/null | grep -q "MORVEX $(dpkg-deb --field "$deb" Version | cut -d- -f1)"
offered=$(bash -c 'source "$1"; COMP_WORDS=(morvex -pal); COMP_CWORD=1; _morvex; echo "${COMPREPLY[*]}"' _ \
  "$unpacked/usr/share/bash-completion/completions/morvex")
[ "$offered" = "-PALette -PAL" ] || { echo "completion offered '$offered'" >&2; exit 1; }
echo "the packaged program runs and its completion offers the options"
