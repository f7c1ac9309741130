#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, warnings are errors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOKUHO_WERROR=ON ${SOKUHO_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$dir" -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
