#!/usr/bin/env bash
# Builds the benchmarks (Release) into build-bench/ and runs each, printing its figures.
#   QUICK=1 scripts/bench.sh     idle CPU over 10 s instead of 60 s
# The window programs run offscreen; start-up is also measured under the display when DISPLAY
# is set. Every report goes to a server of the program's own on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=build-bench
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOKUHO_BENCH=ON >/dev/null
fi
targets=()
for src in bench/bench_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$dir" --target "${targets[@]}" -- --quiet

idle_seconds=60
[ "${QUICK:-0}" = 1 ] && idle_seconds=10
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Qt's notes about the session (no runtime folder, the offscreen platform's limits) are no figures.
quiet() {
    "$@" 2>&1 | { grep -v -e 'XDG_RUNTIME_DIR' -e 'propagateSizeHints' -e '^\*\*\*WARNING' -e '^---' || true; }
    return "${PIPESTATUS[0]}"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }

echo; echo "== follower tick without new lines, against reading the file and counting its lines"; load
quiet "$dir/bench/bench_follower_tick"

echo; echo "== start-up to the window shown (three runs)"; load
for _ in 1 2 3; do quiet "$dir/bench/bench_startup"; done
if [ -n "${DISPLAY:-}" ]; then
    for _ in 1 2 3; do QT_QPA_PLATFORM=xcb quiet "$dir/bench/bench_startup"; done
fi

echo; echo "== latency from a line becoming sendable to the server receiving it"; load
quiet "$dir/bench/bench_latency" 50

echo; echo "== durable ingest through the results board's HTTP path"; load
quiet "$dir/bench/bench_board_ingest" 2000 6

echo; echo "== idle CPU while following a 10 MB log with nothing new"; load
quiet "$dir/bench/bench_idle_cpu" "$idle_seconds"
load
