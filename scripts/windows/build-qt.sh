#!/usr/bin/env bash
# Builds Qt's qtbase for Windows once, from Debian's own qt6-base source package, into a cache
# outside the tree, and prints the install folder. Reused while this script, the toolchain file and
# the source version are unchanged (their hash names the folder). About 20 minutes on 2 cores.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=6.4.2
opts=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no)
# Debian's repacked source lacks the tablet folder the Windows plugin would use; TLS on Windows
# is Qt's Schannel backend, built by default, so no OpenSSL.
for f in sql dbus printsupport concurrent icu openssl tabletevent pkg_config; do
    opts+=("-DFEATURE_$f=OFF")
done
hash=$(cat "$0" "$here/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-12)
cache=${SOKUHO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sokuho}
prefix=$cache/qt-$version-win64-$hash
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
work=$cache/qt-$version-work-$hash
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
# The toolchain file is recorded by Qt's install and chained by its qt-cmake: keep a copy beside it.
cp "$here/mingw-w64-x86_64.cmake" "$prefix/mingw-w64-x86_64.cmake"
(cd "$work" && apt-get source -qq --download-only qt6-base >&2)
dsc=$(ls "$work"/qt6-base_"$version"*.dsc 2>/dev/null | head -1)
[ -n "$dsc" ] || { echo "Debian's qt6-base source is not version $version" >&2; exit 1; }
(cd "$work" && dpkg-source -x "$dsc" src >/dev/null)
start=$(date +%s)
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${opts[@]}" >"$work/configure.log" 2>&1 ||
    { tail -40 "$work/configure.log" >&2; exit 1; }
nice cmake --build "$work/build" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
echo "Qt $version for Windows built in $(( $(date +%s) - start )) s into $prefix" >&2
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
