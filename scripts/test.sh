#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
dir=${SOKUHO_BUILD_DIR:-build}
status=0
ctest --preset default --test-dir "$dir" -j"$(nproc)" || status=$?
# CTest keeps a passing test's output to itself; the fault run's tally is worth seeing each time.
grep -hE '^lines [0-9]+, faults [0-9]+, .*lost [0-9]+, repeated [0-9]+' \
    "$dir/Testing/Temporary/LastTest.log" | sed 's/^/fault run: /' || true
exit "$status"
