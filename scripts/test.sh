#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
dir=${SOKUHO_BUILD_DIR:-build}
cd "$dir"
ctest --output-on-failure -j"$(nproc)" --timeout 300
