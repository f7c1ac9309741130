#!/usr/bin/env bash
# Configures and builds into build/ (the "default" preset of CMakePresets.json). Configuring each
# time lets new arguments in SOKUHO_CMAKE_ARGS reach a build folder that already exists.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
cmake --preset default -B "$dir" ${SOKUHO_CMAKE_ARGS:-} >/dev/null
cmake --build "$dir" -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
