#!/usr/bin/env bash
# Builds Qt's qtbase for Windows once, from Debian's own qt6-base source package, into a cache
# outside the tree, and prints the install folder. Reused while this script, the toolchain file and
# the source versions (Qt's and SQLite's) are unchanged (their hash names the folder). About 20
# minutes on 2 cores.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
version=6.4.2
opts=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_opengl=no)
# Debian's repacked source lacks the tablet folder the Windows plugin would use; TLS on Windows
# is Qt's Schannel backend, built by default, so no OpenSSL.
for f in dbus printsupport concurrent icu openssl tabletevent pkg_config; do
    opts+=("-DFEATURE_$f=OFF")
done
# The board's store is SQLite: Qt SQL with its SQLite driver only, on the SQLite that Debian's own
# sqlite3 source makes (Debian's repacked Qt source carries none of its own).
opts+=(-DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=OFF)
for f in odbc psql mysql ibase oci db2 mimer; do
    opts+=("-DFEATURE_sql_$f=OFF")
done
sqlite_version=$(apt-cache showsrc sqlite3 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
[ -n "$sqlite_version" ] || { echo "Debian's sqlite3 source is not to be had" >&2; exit 1; }
hash=$({ cat "$0" "$here/mingw-w64-x86_64.cmake"; echo "sqlite $sqlite_version"; } | sha256sum | cut -c1-12)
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
# SQLite's amalgamation, made from Debian's source (its generator needs tclsh).
(cd "$work" && apt-get source -qq --download-only "sqlite3=$sqlite_version" >&2)
(cd "$work" && dpkg-source -x "$(ls sqlite3_*.dsc | head -1)" sqlite >/dev/null)
mkdir -p "$work/sqlite-build"
(cd "$work/sqlite-build" && ../sqlite/configure --disable-tcl >"$work/sqlite.log" 2>&1 &&
     make sqlite3.c >>"$work/sqlite.log" 2>&1) || { tail -40 "$work/sqlite.log" >&2; exit 1; }
mkdir -p "$work/src/src/3rdparty/sqlite"
cp "$work/sqlite-build/sqlite3.c" "$work/sqlite-build/sqlite3.h" "$work/src/src/3rdparty/sqlite/"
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
