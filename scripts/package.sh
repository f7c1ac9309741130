#!/usr/bin/env bash
# Builds the programs (Release, with the hardening flags Debian builds its own packages with) into
# build/package/ and makes the Debian package there; prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${SOKUHO_PACKAGE_DIR:-build/package}
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: the preprocessor's share (fortified functions) goes with CXXFLAGS.
# Skipping the install's dependency on "all" keeps cpack from building every test as well.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOKUHO_WERROR=ON -DSOKUHO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON ${SOKUHO_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" --target programs -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
rm -f "$dir"/sokuho_*.deb
(cd "$dir" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$dir/cpack.log" >&2
    exit 1
}
deb=("$dir"/sokuho_*.deb)
echo "${deb[0]}"
