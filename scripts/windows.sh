#!/usr/bin/env bash
# The Windows build, as root on Debian 12: installs what is missing, builds Qt for Windows (about
# 20 minutes on 2 cores) and libqrencode (seconds) once into a cache outside the tree (reused while
# their inputs are the same),
# cross-builds the uploader, the simulator and their tests into build-win/, runs the tests under
# Wine, writes the installer and the zip into build-win/package/ and checks the installed Qt
# plug-ins. When the Linux build is there too (scripts/test.sh makes it), the installed program
# is then run end to end under Wine against the Linux board, the race over HTTPS.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows/deps.sh
qt=$(bash scripts/windows/build-qt.sh | tail -1)
qrencode=$(bash scripts/windows/build-qrencode.sh | tail -1)
dir=${SOKUHO_WIN_BUILD_DIR:-build-win}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$qt/bin/qt-cmake" -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOKUHO_WERROR=ON \
    -DSOKUHO_QRENCODE_PREFIX="$qrencode" "${launcher[@]}" >/dev/null
cmake --build "$dir" -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
ctest --test-dir "$dir" -j"$(nproc)" --output-on-failure --timeout 600
package=$(bash scripts/windows/package.sh "$dir")
echo "$package"
setup=$(grep -- "-setup.exe$" <<<"$package")
# Qt loads its plug-ins by name when first needed, which no import table shows: the installed
# ones are checked against what the programs ask for.
bash tests/windows/installed_plugins.sh "$setup" "$dir"
linux=${SOKUHO_BUILD_DIR:-build}
if [ -x "$linux/sokuho" ] && [ -x "$linux/sokuho-sim" ]; then
    bash tests/windows/installed_e2e.sh "$setup" "$linux"
else
    echo "windows: no Linux build in $linux, so the installed program's end-to-end run is left out" \
         "(bash scripts/build.sh first, or SOKUHO_BUILD_DIR=...)"
fi
