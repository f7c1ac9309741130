#!/usr/bin/env bash
# The results page on a weak mobile link (bench/page_load.py): headless Chromium at 400 kbit/s
# and a 400 ms round trip against a board on 127.0.0.1, first load, reload and the bytes per
# finisher during a simulated race. Only loopback, on ports opened here, bounded in time.
#   RACERS=30 PACE=0.8 RUNS=1 scripts/bench-page.sh     a shorter run
#   PARTS=load scripts/bench-page.sh                     the loads only (or PARTS=updates)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
    cmake --preset default -B "$dir" >/dev/null
fi
cmake --build "$dir" --target sokuho-board sokuho-sim -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo); $(chromium --version 2>/dev/null)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
exec /usr/bin/python3 bench/page_load.py --board "$dir/src/board/http/sokuho-board" \
    --sim "$dir/sokuho-sim" --racers "${RACERS:-60}" --runs "${RUNS:-3}" --pace "${PACE:-1.2}" \
    --parts "${PARTS:-load,updates}" \
    "$@"
