#!/usr/bin/env bash
# Lays out a Windows build's package folder, strips it, checks its DLLs, and writes the installer
# sokuho-<version>-win64-setup.exe and the portable sokuho-<version>-win64.zip (the same files)
# into BUILD/package/, beside sokuho-<version>-win64-symbols.zip (the programs unstripped).
#   scripts/windows/package.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package: $build is not a configured build" >&2; exit 2; }
out=$build/package
stage=$out/sokuho-$version-win64
rm -rf "$out"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" >/dev/null
# Shipped stripped (libstdc++ alone goes from 24 MB to 2 MB); the programs' symbols go into a zip
# of their own, for reading a crash's addresses.
symbols=$out/sokuho-$version-win64-symbols
mkdir -p "$symbols"
cp "$stage"/*.exe "$symbols/"
strip=${STRIP:-x86_64-w64-mingw32-strip}
find "$stage" -iname '*.exe' -exec "$strip" --strip-all {} +
find "$stage" -iname '*.dll' -exec "$strip" --strip-unneeded {} +
bash "$here/check-dlls.sh" "$stage"
size_kb=$(du -sk "$stage" | cut -f1)

# The uninstaller removes the installed files one by one, then their folders, deepest first.
files=$out/uninstall-files.nsh
(cd "$stage" && find . -type f | sed 's|^\./||' | sort | tr '/' '\\' |
    sed 's|.*|    Delete "$INSTDIR\\&"|') >"$files"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | tr '/' '\\' |
    sed 's|.*|    RMDir "$INSTDIR\\&"|') >>"$files"

# The licence page: Sokuho's own licence, then the notices of what it carries (UTF-8 with its
# mark, which the installer needs to read it as such).
licence=$out/licence.txt
{ printf '\xef\xbb\xbf'; cat "$stage/LICENSE.txt"; printf '\r\n\r\n'; cat "$stage/THIRD-PARTY-NOTICES.txt"; } >"$licence"

setup=$out/sokuho-$version-win64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" \
    -DLICENCE="$licence" -DICON="$build/windows/sokuho.ico" -DSIZE_KB="$size_kb" \
    -DOUTFILE="$setup" "$root/packaging/windows/sokuho.nsi"
zip=$out/sokuho-$version-win64.zip
(cd "$out" && zip -qr -X "$zip" "$(basename "$stage")")
(cd "$out" && zip -qr -X "$symbols.zip" "$(basename "$symbols")" && rm -rf "$symbols")
echo "$setup"
echo "$zip"
