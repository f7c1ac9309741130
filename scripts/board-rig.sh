# Shared by the board's benchmark and deployment tries (sourced, not run): a temporary folder
# that is removed on the way out with everything started in it, boards on ports the system
# picks, and a throwaway PostgreSQL cluster run by the postgres user.
#   board=... (the program) must be set before start_board.

pgbin=/usr/lib/postgresql/15/bin
rig=$(mktemp -d /tmp/sokuho-rig.XXXXXX)
# nginx workers and the postgres user must reach their files below it.
chmod 755 "$rig"
rig_pids=()
rig_pg=0
rig_cleanup() {
    for p in "${rig_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ "$rig_pg" = 1 ] && runuser -u postgres -- "$pgbin/pg_ctl" -D "$rig/pg/data" -m immediate -w stop >/dev/null 2>&1
    wait 2>/dev/null || true
    [ -n "${KEEP_RIG:-}" ] || rm -rf "$rig"
}
trap rig_cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_board ADDR:PORT ARGS...: sets $port, $pid and $board_out (its printed lines).
start_board() {
    local listen=$1; shift
    board_out="$rig/board-$RANDOM.out"
    : >"$board_out"  # there before the board's own redirection, which runs in the background
    "$board" --listen "$listen" "$@" >"$board_out" 2>&1 &
    pid=$!
    rig_pids+=("$pid")
    for _ in $(seq 100); do
        port=$(sed -n 's|^listening on https\{0,1\}://127\.0\.0\.[0-9]*:\([0-9]*\)/$|\1|p' "$board_out")
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    echo "the board did not start:"; cat "$board_out"; exit 1
}

# start_pg: a cluster on a free loopback port; sets $pg_args (a board's --database arguments).
start_pg() {
    mkdir -p "$rig/pg"
    chown postgres "$rig/pg"
    head -c 18 /dev/urandom | base64 >"$rig/pg/password"
    chown postgres "$rig/pg/password"
    chmod 600 "$rig/pg/password"
    cp "$rig/pg/password" "$rig/board-password"
    runuser -u postgres -- "$pgbin/initdb" -D "$rig/pg/data" -U postgres --auth-local=trust \
        --auth-host=scram-sha-256 --pwfile="$rig/pg/password" >/dev/null
    local pgport
    pgport=$(free_port)
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$rig/pg/data" -l "$rig/pg/log" -w \
        -o "-k $rig/pg -p $pgport -c listen_addresses=127.0.0.1" start >/dev/null
    rig_pg=1
    pg_args=(--database "postgresql://postgres@127.0.0.1:$pgport/postgres"
             --database-password-file "$rig/board-password")
}

# start_nginx CONF-BODY: nginx in the foreground of a job, with the given http { } content.
start_nginx() {
    mkdir -p "$rig/nginx"
    cat >"$rig/nginx/nginx.conf" <<NGINX
worker_processes auto;
pid $rig/nginx/nginx.pid;
error_log $rig/nginx/error.log;
daemon off;
events { worker_connections 4096; }
http {
    access_log off;
$1
}
NGINX
    nginx -c "$rig/nginx/nginx.conf" -p "$rig/nginx" &
    rig_pids+=($!)
    sleep 0.5
}
