#!/usr/bin/env bash
# Tries the two set-ups of docs/deploy.md on this machine, on 127.0.0.x only:
#   venue       one board on SQLite with --ingest-secret (127.0.0.2 stands in for 0.0.0.0:80)
#   federation  two boards on one PostgreSQL database behind nginx (docs/federation-nginx.conf)
# Prints what each answered; ends with status 1 when an answer was not the expected one.
set -euo pipefail
cd "$(dirname "$0")/.."
SOKUHO_EXTRA_PKGS="nginx-light curl" bash scripts/deps.sh
dir=${SOKUHO_BUILD_DIR:-build}
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target sokuho-board -- --quiet | { grep -v "^ninja: no work to do.$" || true; }
board="$PWD/$dir/src/board/http/sokuho-board"
source scripts/board-rig.sh

failed=0
expect() {  # expect WHAT WANTED GOT
    if [ "$2" = "$3" ]; then echo "  ok    $1: $3"; else echo "  FAIL  $1: $3 (wanted $2)"; failed=1; fi
}
status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
report() { echo "pravelon.php?tcode=TRY&zek=$1&st1=%201:0$1.00&st2=&ttime=%201:0$1.00&fl=F&run=1&status=FINISH1"; }

echo "== venue: one board, SQLite, --ingest-secret =="
start_board 127.0.0.2:0 --data "$rig/venue" --ingest-secret
sed 's/^/  | /' "$board_out"
base=$("$board" --show-uploader-url --data "$rig/venue" --listen "127.0.0.2:$port")
origin="http://127.0.0.2:$port"
expect "report without the secret" 403 "$(status "$origin/zefa/$(report 1)")"
expect "report under the printed base URL" 200 "$(status "$base$(report 1)")"
expect "page" 200 "$(status "$origin/")"
expect "standings" 200 "$(status "$origin/api/races/TRY/runs/1")"
expect "feed hides the secret" 0 "$(curl -s "$origin/api/feed" | grep -c "${base##*/zefa/}" || true)"
kill "$pid"

echo "== federation: two boards on PostgreSQL behind nginx =="
start_pg
start_board 127.0.0.1:0 --data "$rig/board1" --ingest-secret "${pg_args[@]}"
port1=$port
token=$(cat "$rig/board1/ingest-secret")
# Every board takes the same uploader URL: the second gets the first one's secret.
mkdir -p "$rig/board2" && cp "$rig/board1/ingest-secret" "$rig/board2/" && chmod 600 "$rig/board2/ingest-secret"
start_board 127.0.0.1:0 --data "$rig/board2" --ingest-secret "${pg_args[@]}"
port2=$port
nport=$(free_port)
conf=$(sed -e "s|server 127.0.0.1:8081;|server 127.0.0.1:$port1;|" \
           -e "s|server 127.0.0.1:8082;|server 127.0.0.1:$port2;|" \
           -e "s|listen 80;|listen 127.0.0.1:$nport;|" \
           -e "s|/var/cache/nginx/sokuho|$rig/nginx/cache|" docs/federation-nginx.conf)
start_nginx "$conf"
front="http://127.0.0.1:$nport"
echo "  boards on ports $port1 and $port2, nginx on $nport"
python3 - "$nport" <<'PY' >"$rig/viewer.out" 2>&1 &
import asyncio, sys
sys.path.insert(0, "bench")
import board_load as b
async def main():
    v = b.Viewer()
    await v.open(int(sys.argv[1]), "127.0.0.3")
    print("connected", flush=True)
    try:
        await asyncio.wait_for(v.read(), timeout=15)
    except asyncio.TimeoutError:
        pass
    print("notices", len(v.seen))
asyncio.run(main())
PY
viewer=$!
rig_pids+=("$viewer")
for _ in $(seq 50); do grep -q connected "$rig/viewer.out" && break; sleep 0.1; done
expect "WebSocket through nginx" connected "$(head -1 "$rig/viewer.out")"
for bib in 1 2 3 4; do
    expect "report $bib through nginx" 200 "$(status "$front/zefa/$token/$(report "$bib")")"
done
expect "report without the secret" 403 "$(status "$front/zefa/$(report 5)")"
sleep 1.2
a=$(curl -s "http://127.0.0.1:$port1/api/races/TRY/runs/1"); b=$(curl -s "http://127.0.0.1:$port2/api/races/TRY/runs/1")
expect "both boards show the same standings" same "$([ "$a" = "$b" ] && echo same || echo different)"
expect "the feed of board 2 holds all four" 4 "$(curl -s "http://127.0.0.1:$port2/api/feed" | grep -o '"taken":"ok"' | wc -l)"
curl -s -D "$rig/h1" -o /dev/null "$front/api/races/TRY/runs/1"
curl -s -D "$rig/h2" -o /dev/null "$front/api/races/TRY/runs/1"
expect "first read" MISS "$(sed -n 's/^X-Cache: \(.*\)\r$/\1/p' "$rig/h1")"
expect "second read within a second" HIT "$(sed -n 's/^X-Cache: \(.*\)\r$/\1/p' "$rig/h2")"
etag=$(sed -n 's/^ETag: \(.*\)\r$/\1/p' "$rig/h2")
expect "conditional read" 304 "$(status -H "If-None-Match: $etag" "$front/api/races/TRY/runs/1")"
expect "cache lifetime" "public, max-age=1" "$(sed -n 's/^Cache-Control: \(.*\)\r$/\1/p' "$rig/h1")"
wait "$viewer" || true
expect "notices the viewer had (one per report)" "notices 4" "$(tail -1 "$rig/viewer.out")"
exit $failed
