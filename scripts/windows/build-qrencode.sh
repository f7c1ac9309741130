#!/usr/bin/env bash
# Builds libqrencode for Windows once, as a static library, from Debian's own qrencode source
# package, into a cache outside the tree, and prints the install folder (lib/libqrencode.a,
# include/qrencode.h). Only the library: no command-line tool, no tests, no libpng. Reused while
# this script, the toolchain file and the source version are unchanged (their hash names the
# folder). A few seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=$(apt-cache showsrc qrencode 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
[ -n "$version" ] || { echo "Debian's qrencode source is not to be had" >&2; exit 1; }
hash=$({ cat "$0" "$here/mingw-w64-x86_64.cmake"; echo "qrencode $version"; } | sha256sum | cut -c1-12)
cache=${SOKUHO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sokuho}
prefix=$cache/qrencode-${version%-*}-win64-$hash
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
work=$cache/qrencode-work-$hash
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
# Debian's packaging of it only builds and documents it; where a mirror lacks that part, the
# upstream tarball Debian ships is used alone, once its checksum in Debian's .dsc matches.
if (cd "$work" && apt-get source -qq --download-only "qrencode=$version" >&2); then
    (cd "$work" && dpkg-source -x "$(ls qrencode_*.dsc | head -1)" src >/dev/null)
else
    dsc=$(ls "$work"/qrencode_*.dsc 2>/dev/null | head -1)
    orig=$(ls "$work"/qrencode_*.orig.tar.* 2>/dev/null | head -1)
    [ -n "$dsc" ] && [ -n "$orig" ] || { echo "Debian's qrencode source is not to be had" >&2; exit 1; }
    sum=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk -v f="$(basename "$orig")" '$3 == f {print $1}')
    [ -n "$sum" ] && echo "$sum  $orig" | sha256sum -c --quiet - ||
        { echo "$orig does not match its checksum in $dsc" >&2; exit 1; }
    echo "build-qrencode: Debian's packaging part is not to be had; building from $(basename "$orig")" >&2
    mkdir "$work/src"
    tar -xf "$orig" -C "$work/src" --strip-components=1
fi
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
      -DWITH_TOOLS=NO -DWITH_TESTS=NO -DWITHOUT_PNG=ON >"$work/configure.log" 2>&1 ||
    { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
[ -f "$prefix/lib/libqrencode.a" ] && [ -f "$prefix/include/qrencode.h" ] ||
    { echo "libqrencode's build installed no lib/libqrencode.a or include/qrencode.h" >&2; exit 1; }
echo "libqrencode $version for Windows built into $prefix" >&2
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
