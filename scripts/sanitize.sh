#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer into build-asan/ (the
# "asan" preset) and runs the whole test suite there. Qt's own libraries are not instrumented;
# scripts/lsan.supp keeps their caches from reading as leaks at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset asan >/dev/null && cmake --build --preset asan -- --quiet
ctest --preset asan -j"$(nproc)"
