#!/usr/bin/env bash
# The board at scale, side by side in one run; every load goes to 127.0.0.x on ports opened
# here, bounded in count and time, and everything started here is stopped on the way out.
#   1. 2,000 WebSocket viewers on one board (SQLite): report 200 -> notice p50/p95, RSS, ingest
#      p99 with the viewers against idle.
#   2. Reads with wrk: the board's standings by full GET and by conditional GET (304), beside
#      nginx serving the same JSON as a static file, same connections and duration.
#   3. Two boards on one throwaway PostgreSQL cluster: ingest per second, notice across boards.
#   4. The viewers' run again over TLS (https, wss) with a throwaway certificate authority made
#      in the temporary folder, and the headline figures of both runs side by side.
# PARTS picks them (default "viewers reads pg"; "tls" is the fourth):
#   VIEWERS=500 WRK_SECONDS=5 scripts/bench-board.sh     a shorter run
#   PARTS="viewers tls" scripts/bench-board.sh           plain against TLS
# VS_BOARD=PROGRAM runs the viewers and the reads on that build of sokuho-board too, before this
# tree's, in the same run ("before" and "after" a change):
#   VS_BOARD=/tmp/old/build/src/board/http/sokuho-board PARTS="viewers reads" scripts/bench-board.sh
# HEARTBEATS runs the viewers once per heartbeat interval (--heartbeat SECONDS, 0 none), side by
# side; REPORTS sets how many reports the viewers are told of, one every 0.3 s (default 40, some
# 12 s: more than 100 let the 30 s heartbeat go off during the run):
#   HEARTBEATS="0 30 1" REPORTS=120 PARTS=viewers scripts/bench-board.sh
set -euo pipefail
cd "$(dirname "$0")/.."
parts=" ${PARTS:-viewers reads pg} "
extra="libssl-dev openssl curl"  # the viewers' TLS, the throwaway certificates, the checks
[[ $parts == *" reads "* ]] && extra+=" wrk nginx-light"
SOKUHO_EXTRA_PKGS="$extra" bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOKUHO_WERROR=ON >/dev/null
fi
cmake --build "$dir" --target sokuho-board board_viewers -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
this_board="$PWD/$dir/src/board/http/sokuho-board"
board=$this_board
# Each build the viewers and the reads are measured on: NAME=PROGRAM.
builds=("now=$this_board")
[ -n "${VS_BOARD:-}" ] && builds=("before=$(realpath "$VS_BOARD")" "now=$this_board")
load="$PWD/bench/board_load.py"
viewers=${VIEWERS:-2000}
seconds=${WRK_SECONDS:-10}
connections=${WRK_CONNECTIONS:-64}
source scripts/board-rig.sh
tmp=$rig

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'),"\
     "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# A certificate authority of this run's own (in no system store) and the board's certificate
# from it for 127.0.0.1, as tests/support/temp_tls_certificates does it; gone with the folder.
make_tls_identity() {
    local d=$tmp/tls
    mkdir -p "$d"
    local key=(-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes)
    openssl req -x509 "${key[@]}" -keyout "$d/ca.key" -out "$d/ca.pem" -days 2 \
        -subj "/CN=Sokuho bench authority" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -new "${key[@]}" -keyout "$d/board.key" -out "$d/board.csr" \
        -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\n' >"$d/board.ext"
    openssl x509 -req -in "$d/board.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -set_serial 2 \
        -days 2 -extfile "$d/board.ext" -out "$d/board.pem" 2>/dev/null
}

# viewers_run NAME BOARD-ARGS... [-- LOAD-ARGS...]: the viewers' run on a board of its own; its
# headline figures go to $tmp/NAME.json.
viewers_run() {
    local name=$1; shift
    local board_args=() load_args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do board_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    load_args=("$@")
    start_board 127.0.0.1:0 --data "$tmp/$name" "${board_args[@]}"
    python3 "$load" viewers --port "$port" --pid "$pid" --viewers "$viewers" \
        --viewer-program "$PWD/$dir/bench/board_viewers" --summary "$tmp/$name.json" \
        "${load_args[@]}"
    kill "$pid"
}

heartbeats=(${HEARTBEATS:-})
[ ${#heartbeats[@]} -eq 0 ] && heartbeats=(default)
reports=()
[ -n "${REPORTS:-}" ] && reports=(--reports "$REPORTS")
# The name of a viewers' run: the build's, and its heartbeat interval when one was given.
run_name() { [ "$2" = default ] && echo "$1" || echo "$1-hb$2s"; }
if [[ $parts == *" viewers "* ]]; then
for b in "${builds[@]}"; do
    board=${b#*=}
    for hb in "${heartbeats[@]}"; do
        name=$(run_name "${b%%=*}" "$hb")
        hb_args=()
        [ "$hb" != default ] && hb_args=(--heartbeat "$hb")
        echo
        echo "== $viewers WebSocket viewers on one board (SQLite), build '$name' =="
        viewers_run "viewers-$name" "${hb_args[@]}" -- "${reports[@]}"
    done
done
board=$this_board
fi

if [[ $parts == *" tls "* ]]; then
echo
echo "== $viewers WebSocket viewers on one board (SQLite), over TLS (https, wss) =="
make_tls_identity
viewers_run tls --tls-cert "$tmp/tls/board.pem" --tls-key "$tmp/tls/board.key" \
    -- --tls-ca "$tmp/tls/ca.pem"
fi

columns=()
for b in "${builds[@]}"; do
    for hb in "${heartbeats[@]}"; do
        name=$(run_name "${b%%=*}" "$hb")
        columns+=("$name:$tmp/viewers-$name.json")
    done
done
columns+=("TLS:$tmp/tls.json")
if compgen -G "$tmp/viewers-*.json" >/dev/null || [ -f "$tmp/tls.json" ]; then
echo
echo "== side by side =="
python3 - "$viewers" "${columns[@]}" <<'PY'
import json, os, sys
viewers = sys.argv[1]
columns = [c.split(":", 1) for c in sys.argv[2:]]
columns = [(name, json.load(open(f))) for name, f in columns if os.path.exists(f)]
rows = [("ingest p99, no viewer", "ingest_idle_p99", "ms"),
        ("ingest p99, %s viewers" % viewers, "ingest_viewers_p99", "ms"),
        ("notice p95, %s viewers" % viewers, "notice_p95", "ms"),
        ("board RSS, no viewer", "rss_idle_mb", "MB"),
        ("board RSS, %s viewers" % viewers, "rss_viewers_mb", "MB"),
        ("board RSS peak", "rss_peak_mb", "MB"),
        ("viewers connected in", "connect_s", "s")]
cell = lambda run, key, unit: "%10s" % ("%.1f %s" % (run[key], unit))
print("  %-28s" % "" + "".join(" %10s" % name for name, _ in columns))
for label, key, unit in rows:
    print("  %-28s" % label + "".join(" " + cell(run, key, unit) for _, run in columns))
PY
fi

if [[ $parts == *" reads "* ]]; then
echo
echo "== reads: standings of a 60-racer run, wrk -t2 -c$connections -d${seconds}s =="
rate() { wrk -t2 -c"$connections" -d"${seconds}s" "$@" | awk '/Requests\/sec/ {r=$2} /Latency/ {l=$2} /Non-2xx/ {n=$NF} END {printf "%9.0f req/s  mean latency %s", r, l}'; }
mkdir -p "$tmp/www"
for b in "${builds[@]}"; do
board=${b#*=}
start_board 127.0.0.1:0 --data "$tmp/reads-${b%%=*}"
python3 "$load" ingest --port "$port" --count 60 >/dev/null
url="http://127.0.0.1:$port/api/races/BENCH/runs/1"
curl -s -D "$tmp/board.head" -o "$tmp/www/run.json" "$url"
etag=$(sed -n 's/^[Ee][Tt]ag: *\(.*\)\r$/\1/p' "$tmp/board.head")
echo "  board '${b%%=*}' full GET (200):        $(rate "$url")"
echo "  board '${b%%=*}' conditional GET (304): $(rate -H "If-None-Match: $etag" "$url")"
curl -s -o /dev/null -w "  check: board '${b%%=*}' answers %{http_code} to its ETag\n" -H "If-None-Match: $etag" "$url"
kill "$pid"
done
board=$this_board
nport=$(free_port)
start_nginx "    server { listen 127.0.0.1:$nport; root $tmp/www; location / { default_type application/json; } }"
nurl="http://127.0.0.1:$nport/run.json"
netag=$(curl -s -D - -o /dev/null "$nurl" | sed -n 's/^[Ee][Tt]ag: *\(.*\)\r$/\1/p')
echo "  body: $(stat -c %s "$tmp/www/run.json") bytes; nginx: $(nproc) worker(s), the board: one thread"
echo "  nginx full GET (200):        $(rate "$nurl")"
echo "  nginx conditional GET (304): $(rate -H "If-None-Match: $netag" "$nurl")"
curl -s -o /dev/null -w "  check: nginx answers %{http_code} to its own ETag\n" -H "If-None-Match: $netag" "$nurl"
fi

if [[ $parts == *" pg "* ]]; then
echo
echo "== two boards on one PostgreSQL database =="
start_pg
start_board 127.0.0.1:0 --data "$tmp/a" "${pg_args[@]}"; port_a=$port
start_board 127.0.0.1:0 --data "$tmp/b" "${pg_args[@]}"; port_b=$port
python3 "$load" across --port-a "$port_a" --port-b "$port_b"
fi
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
