#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer into build-asan/ and runs
# the whole test suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${SOKUHO_ASAN_DIR:-build-asan}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOKUHO_SANITIZE=ON -DSOKUHO_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -- --quiet
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt's own libraries are not instrumented; their caches would read as leaks at exit.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
cd "$dir"
ctest --output-on-failure -j"$(nproc)" --timeout 600
