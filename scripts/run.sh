#!/usr/bin/env bash
# Installs what is missing, builds, starts the results board on 127.0.0.1:80 and opens the
# uploader's window; the board stops when the window closes.
#   --demo   also writes a simulated alpine race into today's Alpine Weblog day folder
# Every other argument goes to the window.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
args=()
for a in "$@"; do
    if [ "$a" = "--demo" ]; then demo=1; else args+=("$a"); fi
done

bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display. Start it under a virtual one:  xvfb-run -a bash scripts/run.sh" >&2
    echo "or without any screen:                    QT_QPA_PLATFORM=offscreen bash scripts/run.sh" >&2
    exit 2
fi
dir=${SOKUHO_BUILD_DIR:-build}
board_bin=$dir/sokuho-board
[ -x "$board_bin" ] || board_bin=$dir/src/board/http/sokuho-board

run_dir=$(mktemp -d "${TMPDIR:-/tmp}/sokuho-run.XXXXXX")
board_pid=""
sim_pid=""
stop_all() {
    # Each step on its own: a child that already ended must not keep the others running.
    set +e
    for pid in $sim_pid $board_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$run_dir"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# The board: the uploader's default base URL http://127.0.0.1/zefa/ reaches it with no setting.
board_free=1
if (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null; then
    echo "Port 80 on 127.0.0.1 is taken: the results board is not started; the window sends to" \
        "whatever answers there."
    board_free=0
fi

if [ "$demo" = 1 ]; then
    # The simulator only writes the log; nothing is sent until the operator chooses the file in
    # the window and presses the start button.
    "$dir/sokuho-sim" --category AL >"$run_dir/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 50); do
        [ "$(wc -l <"$run_dir/sim.out")" -ge 3 ] && break
        sleep 0.1
    done
    log_file=$(head -n 1 "$run_dir/sim.out")
    list_file=$(sed -n 2p "$run_dir/sim.out")
    race=$(sed -n 3p "$run_dir/sim.out" | sed -n 's/^race \([^,]*\),.*/\1/p')
    if [ "$board_free" = 1 ] && [ -f "$list_file" ] && [ -n "$race" ]; then
        # Stored by the board's own import into the store it is about to serve, before it
        # starts: no HTTP client needed, and the page has the names from the first report on.
        if "$board_bin" --race "$race" --import-start-list "$list_file" --title "デモ大会 大回転" \
            >"$run_dir/list.out" 2>&1; then
            echo "Start list and title of $race given to the board (operator page: http://127.0.0.1/admin)"
        else
            echo "The board did not take the demo's start list:" >&2
            sed 's/^/    /' "$run_dir/list.out" >&2
        fi
    fi
fi

if [ "$board_free" = 1 ]; then
    "$board_bin" --listen 127.0.0.1:80 >"$run_dir/board.log" 2>&1 &
    board_pid=$!
    for _ in $(seq 50); do
        grep -q "listening on" "$run_dir/board.log" && break
        kill -0 "$board_pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q "listening on" "$run_dir/board.log"; then
        echo "Results page: http://127.0.0.1/   (big screen: http://127.0.0.1/?screen=1)"
    else
        echo "The results board could not listen on 127.0.0.1:80 (port taken, or a port below" \
            "1024 needs root or CAP_NET_BIND_SERVICE); going on without it:"
        sed 's/^/    /' "$run_dir/board.log"
        kill "$board_pid" 2>/dev/null || true
        board_pid=""
    fi
fi

if [ "$demo" = 1 ]; then
    if [ -f "$log_file" ]; then
        echo "Demo race being written to: $log_file"
        echo "Nothing is sent yet. In the window: category AL, double-click the file field and" \
            "choose that file, then press 速報データ送信開始."
    else
        echo "The race simulator did not start:" >&2
        sed 's/^/    /' "$run_dir/sim.out" >&2
    fi
fi

"$dir/sokuho" "${args[@]}"
