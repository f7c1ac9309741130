#!/usr/bin/env bash
# Lays out a Windows build's package folder, checks its DLLs, and writes the installer
# sokuho-<version>-win64-setup.exe and the portable sokuho-<version>-win64.zip (the same files)
# into BUILD/package/.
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
bash "$here/check-dlls.sh" "$stage"

# The uninstaller removes the installed files one by one, then their folders, deepest first.
files=$out/uninstall-files.nsh
(cd "$stage" && find . -type f | sed 's|^\./||' | sort | tr '/' '\\' |
    sed 's|.*|    Delete "$INSTDIR\\&"|') >"$files"
(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | tr '/' '\\' |
    sed 's|.*|    RMDir "$INSTDIR\\&"|') >>"$files"

setup=$out/sokuho-$version-win64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" \
    -DOUTFILE="$setup" "$root/packaging/windows/sokuho.nsi"
zip=$out/sokuho-$version-win64.zip
(cd "$out" && zip -qr -X "$zip" "$(basename "$stage")")
echo "$setup"
echo "$zip"
