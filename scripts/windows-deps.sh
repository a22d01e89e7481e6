#!/usr/bin/env bash
# Cross-builds the image libraries for the Windows program as static libraries,
# from Debian's own source packages: libpng, libjpeg-turbo, libdeflate and a
# FreeImage that holds only the formats the program decodes (zlib comes from
# libz-mingw-w64-dev).
#
#   scripts/windows-deps.sh [BUILD]     (default: build-windows)
#
# The libraries land in BUILD/deps (include/, lib/, share/licenses/); the file
# BUILD/deps/READY appears once that prefix is complete, and while it matches
# this script and the files it builds with, a second run does nothing. Sources,
# apt's state and build trees stay in BUILD/deps-work; nothing is written to /etc.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
prefix="$build/deps"
work="$build/deps-work"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
packages=(libpng1.6 libjpeg-turbo libdeflate freeimage)

say() { echo "windows-deps: $*"; }
fail() {
  echo "windows-deps: error: $*" >&2
  exit 1
}

# Runs a step with its output in a log, showing the log's end when it fails.
logged() {
  local name=$1
  shift
  mkdir -p "$work/logs"
  if ! "$@" > "$work/logs/$name.log" 2>&1; then
    tail -n 30 "$work/logs/$name.log" >&2
    fail "$name failed; the whole log is $work/logs/$name.log"
  fi
}

# What the prefix is built from: a change to any of it builds everything again.
build_key() {
  cat "$0" "$toolchain" "$root/cmake/freeimage/"* | sha256sum | cut -d' ' -f1
}

bash "$root/scripts/setup.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev nasm \
  wine64 googletest zip dpkg-dev \
  || fail "the cross compiler and tools could not be installed"

key=$(build_key)
if [ -f "$prefix/READY" ] && grep -qx "key $key" "$prefix/READY"; then
  say "up to date in $prefix"
  exit 0
fi

rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# The machine's own Debian mirror and suites (the release, its -updates and
# -security), from apt's one-line and deb822 source files, as deb-src entries.
mirror_sources() {
  local codename=$1
  shift
  awk -v codename="$codename" '
    function wanted(suite) {
      return suite == codename || suite == codename "-updates" || suite == codename "-security" ||
             suite == codename "/updates"
    }
    function emit(uris, suites, key,    u, s, nu, ns, ul, sl) {
      nu = split(uris, ul, " "); ns = split(suites, sl, " ")
      for (u = 1; u <= nu; u++)
        for (s = 1; s <= ns; s++)
          if (wanted(sl[s])) print "deb-src" (key != "" ? " [signed-by=" key "]" : "") " " ul[u] " " sl[s] " main"
    }
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") emit(uris, suites, signed)
      types = uris = suites = signed = enabled = ""
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    /^[ \t]*#/ { next }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 {
      field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "signed-by" && value ~ /^\//) signed = value
      else if (field == "enabled") enabled = tolower(value)
      next
    }
    $1 == "deb" {
      key = ""; i = 2
      if ($2 ~ /^\[/) {
        for (; i <= NF; i++) {
          if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
          if ($i ~ /\]$/) break
        }
        i++
      }
      emit($i, $(i + 1), key)
    }
    END { flush() }
  ' "$@" | sort -u
}

codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || fail "/etc/os-release names no Debian release (VERSION_CODENAME)"
source_files=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && source_files+=("$f")
done
[ ${#source_files[@]} -gt 0 ] || fail "no apt source files under /etc/apt"
mirror_sources "$codename" "${source_files[@]}" > "$work/apt/sources/mirror.list"
[ -s "$work/apt/sources/mirror.list" ] \
  || fail "no Debian mirror for $codename found in ${source_files[*]}"
say "source packages from:"
sed 's/^/  /' "$work/apt/sources/mirror.list"

apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/sources"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o APT::Sandbox::User=root)
mkdir -p "$work/logs"
# A pocket that cannot be read is no reason to stop while the others list the
# packages; fetching says so when none does.
if ! apt-get "${apt_options[@]}" update > "$work/logs/apt-update.log" 2>&1; then
  grep -E '^(E|W):' "$work/logs/apt-update.log" >&2 || true
  say "some source lists could not be read; going on with the others"
fi

# Newest first, in Debian's version order.
versions_of() {
  local sorted=() v i
  for v in $(apt-cache "${apt_options[@]}" showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -u); do
    i=${#sorted[@]}
    while [ "$i" -gt 0 ] && dpkg --compare-versions "$v" gt "${sorted[i - 1]}"; do
      sorted[i]=${sorted[i - 1]}
      i=$((i - 1))
    done
    sorted[i]=$v
  done
  echo "${sorted[@]}"
}

# Unpacks the newest version the mirror lists; a pocket can list a version
# whose files are not there (yet), and then an older one is taken.
fetch_source() {
  local package=$1 dir="$work/src/$1" version
  local versions
  versions=$(versions_of "$package")
  [ -n "$versions" ] || fail "the mirror lists no source package $package"
  for version in $versions; do
    rm -rf "$dir" && mkdir -p "$dir"
    if (cd "$dir" && apt-get "${apt_options[@]}" source "$package=$version" > "$work/logs/source-$package.log" 2>&1); then
      say "$package $version"
      echo "$package $version" >> "$work/versions"
      return 0
    fi
    say "$package $version: its source files could not be fetched, trying an older version"
  done
  tail -n 20 "$work/logs/source-$package.log" >&2
  fail "no version of $package could be fetched ($versions)"
}

# The one unpacked tree of a fetched source package.
source_tree() {
  local tree
  tree=$(find "$work/src/$1" -mindepth 1 -maxdepth 1 -type d)
  [ -n "$tree" ] && [ "$(echo "$tree" | wc -l)" -eq 1 ] || fail "$1's source did not unpack into one folder"
  echo "$tree"
}

: > "$work/versions"
for package in "${packages[@]}"; do fetch_source "$package"; done

cross_build() {
  local name=$1 source=$2
  shift 2
  say "building $name"
  logged "configure-$name" cmake -S "$source" -B "$work/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMORVEX_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DZLIB_USE_STATIC_LIBS=ON "$@"
  logged "build-$name" cmake --build "$work/build/$name" -j "$jobs"
  logged "install-$name" cmake --install "$work/build/$name"
}

png=$(source_tree libpng1.6)
jpeg=$(source_tree libjpeg-turbo)
freeimage=$(source_tree freeimage)
cross_build libpng "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
cross_build libjpeg-turbo "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
  -DREQUIRE_SIMD=ON
cross_build freeimage "$root/cmake/freeimage" -DFREEIMAGE_SOURCE_DIR="$freeimage"

# Debian's libdeflate (1.14) builds with its own Makefile, which knows mingw by
# the compiler's target and names the static library libdeflatestatic.lib.
say "building libdeflate"
deflate=$(source_tree libdeflate)
logged build-libdeflate make -C "$deflate" -j "$jobs" CC=x86_64-w64-mingw32-gcc-posix \
  AR=x86_64-w64-mingw32-ar libdeflatestatic.lib
mkdir -p "$prefix/include" "$prefix/lib"
cp "$deflate/libdeflate.h" "$prefix/include/"
cp "$deflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"

for library in libpng.a libjpeg.a libdeflate.a libfreeimage.a; do
  [ -f "$prefix/lib/$library" ] || fail "$prefix/lib/$library is missing after the build"
done

# The licences of what goes into the program, for its notices.
licences="$prefix/share/licenses"
mkdir -p "$licences/libpng" "$licences/libjpeg-turbo" "$licences/libdeflate" "$licences/freeimage" "$licences/zlib"
cp "$png/LICENSE" "$licences/libpng/"
cp "$jpeg/LICENSE.md" "$jpeg/README.ijg" "$licences/libjpeg-turbo/"
cp "$deflate/COPYING" "$licences/libdeflate/"
cp "$freeimage/license-fi.txt" "$licences/freeimage/"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$licences/zlib/"
for package in "${packages[@]}"; do
  cp "$(source_tree "$package")/debian/copyright" "$licences/${package%1.6}/debian-copyright"
done

{
  echo "key $key"
  cat "$work/versions"
} > "$prefix/READY"
say "ready: $prefix"
