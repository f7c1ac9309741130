#!/usr/bin/env bash
# The board at scale, side by side in one run; every load goes to 127.0.0.x on ports opened
# here, bounded in count and time, and everything started here is stopped on the way out.
#   1. 2,000 WebSocket viewers on one board (SQLite): report 200 -> notice p50/p95, RSS, ingest
#      p99 with the viewers against idle.
#   2. Reads with wrk: the board's standings by full GET and by conditional GET (304), beside
#      nginx serving the same JSON as a static file, same connections and duration.
#   3. Two boards on one throwaway PostgreSQL cluster: ingest per second, notice across boards.
#   VIEWERS=500 WRK_SECONDS=5 scripts/bench-board.sh     a shorter run
set -euo pipefail
cd "$(dirname "$0")/.."
SOKUHO_EXTRA_PKGS="wrk nginx-light" bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOKUHO_WERROR=ON >/dev/null
fi
cmake --build "$dir" --target sokuho-board board_viewers -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
board="$PWD/$dir/src/board/http/sokuho-board"
load="$PWD/bench/board_load.py"
viewers=${VIEWERS:-2000}
seconds=${WRK_SECONDS:-10}
connections=${WRK_CONNECTIONS:-64}
source scripts/board-rig.sh
tmp=$rig

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== $viewers WebSocket viewers on one board (SQLite) =="
start_board 127.0.0.1:0 --data "$tmp/viewers"
python3 "$load" viewers --port "$port" --pid "$pid" --viewers "$viewers" \
    --viewer-program "$PWD/$dir/bench/board_viewers"
kill "$pid"

echo
echo "== reads: standings of a 60-racer run, wrk -t2 -c$connections -d${seconds}s =="
start_board 127.0.0.1:0 --data "$tmp/reads"
python3 "$load" ingest --port "$port" --count 60 >/dev/null
url="http://127.0.0.1:$port/api/races/BENCH/runs/1"
mkdir -p "$tmp/www"
curl -s -D "$tmp/board.head" -o "$tmp/www/run.json" "$url"
etag=$(sed -n 's/^[Ee][Tt]ag: *\(.*\)\r$/\1/p' "$tmp/board.head")
nport=$(free_port)
start_nginx "    server { listen 127.0.0.1:$nport; root $tmp/www; location / { default_type application/json; } }"
nurl="http://127.0.0.1:$nport/run.json"
netag=$(curl -s -D - -o /dev/null "$nurl" | sed -n 's/^[Ee][Tt]ag: *\(.*\)\r$/\1/p')
echo "  body: $(stat -c %s "$tmp/www/run.json") bytes; nginx: $(nproc) worker(s), the board: one thread"
rate() { wrk -t2 -c"$connections" -d"${seconds}s" "$@" | awk '/Requests\/sec/ {r=$2} /Latency/ {l=$2} /Non-2xx/ {n=$NF} END {printf "%9.0f req/s  mean latency %s", r, l}'; }
echo "  board full GET (200):        $(rate "$url")"
echo "  board conditional GET (304): $(rate -H "If-None-Match: $etag" "$url")"
echo "  nginx full GET (200):        $(rate "$nurl")"
echo "  nginx conditional GET (304): $(rate -H "If-None-Match: $netag" "$nurl")"
curl -s -o /dev/null -w "  check: board answers %{http_code} to its ETag, " -H "If-None-Match: $etag" "$url"
curl -s -o /dev/null -w "nginx %{http_code} to its own\n" -H "If-None-Match: $netag" "$nurl"
kill "$pid"

echo
echo "== two boards on one PostgreSQL database =="
start_pg
start_board 127.0.0.1:0 --data "$tmp/a" "${pg_args[@]}"; port_a=$port
start_board 127.0.0.1:0 --data "$tmp/b" "${pg_args[@]}"; port_b=$port
python3 "$load" across --port-a "$port_a" --port-b "$port_b"
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
