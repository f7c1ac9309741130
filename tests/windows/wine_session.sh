# shellcheck shell=bash
# What the scripts that run the Windows programs under Wine on a virtual display share; sourced
# after `set -euo pipefail`:
#   wine_session NAME      a temporary folder $tmp and the clean-up on the way out: Wine's
#                          processes of the prefix, then everything started with spawn, the
#                          display last; $tmp goes after a pass and is kept after a failure
#   say TEXT               a line with the seconds since the session began
#   fail TEXT              ends with the reason (and a picture of the display, when there is one)
#   spawn NAME CMD...      runs CMD in the background, its output in $tmp/NAME.log; $! is it
#   spawn_in DIR NAME CMD...  the same in the folder DIR
#   wait_until SECONDS WHAT CMD...  runs CMD until it succeeds, failing with WHAT after SECONDS
#   start_display WxH [XVFB_ARGS...]  Xvfb with openbox; exports DISPLAY
#   fresh_prefix           a new Wine prefix $tmp/prefix (no Mono, Gecko or menu entries), its
#                          home $tmp/home; wine_home CMD... runs CMD with that home
#   japanese_fonts         the prefix draws Japanese UI text with Noto Sans CJK JP, as Wine has
#                          no Japanese fonts of its own
session_name=wine
session_start_ms=$(date +%s%3N)
tmp=""
pids=()

say() {
    local ms=$(($(date +%s%3N) - session_start_ms))
    printf '[%3d.%01ds] %s\n' $((ms / 1000)) $((ms % 1000 / 100)) "$*"
}

fail() {
    echo "$session_name: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "$tmp" ]; then
        import -window root "$tmp/failure.png" 2>/dev/null && echo "  the display: $tmp/failure.png" >&2
    fi
    exit 1
}

wine_session_cleanup() {
    local rc=$?
    set +e
    if [ -d "${WINEPREFIX:-/nonexistent}" ]; then
        timeout 20 wineserver -k >/dev/null 2>&1
        timeout 20 wineserver -w >/dev/null 2>&1
    fi
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    [ -n "$tmp" ] || return
    rm -rf "$tmp/prefix"
    if [ "$rc" -eq 0 ]; then
        rm -rf "$tmp"
    else
        echo "$session_name: the run's files are kept in $tmp" >&2
    fi
}

wine_session() {
    session_name=$1
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/sokuho-$1.XXXXXX")
    trap wine_session_cleanup EXIT
    trap 'exit 130' INT TERM
}

spawn() {
    local name=$1
    shift
    "$@" >"$tmp/$name.log" 2>&1 &
    pids+=($!)
}

spawn_in() {
    local dir=$1 name=$2
    shift 2
    (cd "$dir" && exec "$@") >"$tmp/$name.log" 2>&1 &
    pids+=($!)
}

wait_until() {
    local seconds=$1 what=$2
    shift 2
    local end=$(($(date +%s%3N) + seconds * 1000))
    until "$@"; do
        [ "$(date +%s%3N)" -lt "$end" ] || fail "$what (waited ${seconds} s)"
        sleep 0.2
    done
}

has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_display() {
    local size=$1
    shift
    Xvfb -displayfd 3 -screen 0 "${size}x24" "$@" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
    pids+=($!)
    wait_until 20 "Xvfb did not start" grep -q '[0-9]' "$tmp/display"
    export DISPLAY=:$(tr -dc 0-9 <"$tmp/display")
    spawn openbox openbox --sm-disable
    wait_until 20 "openbox did not take the display" has_window_manager
}

wine_home() { HOME=$tmp/home "$@"; }

fresh_prefix() {
    export WINEPREFIX=$tmp/prefix WINEDEBUG=-all
    # No Mono or Gecko to fetch; no menu entries or file associations made outside the prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    # Wine links the prefix's Documents and Desktop to the home folder's: a home of its own.
    mkdir -p "$tmp/home"
    # Making a prefix now and then fails inside Wine itself ("could not load kernel32.dll, status
    # c0000135", seen once in many runs); a second try on a new prefix goes through.
    local try
    for try in 1 2; do
        wine_home timeout 300 wineboot -u >"$tmp/wineboot.log" 2>&1 && break
        [ "$try" = 2 ] && fail "wineboot failed: $(cat "$tmp/wineboot.log")"
        wine_home wineserver -k >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
    done
    wine_home timeout 120 wineserver -w || fail "the new prefix's programs did not end"
}

japanese_fonts() {
    local font
    for font in "MS UI Gothic" "MS Gothic" "MS PGothic" "Meiryo" "Meiryo UI" "Yu Gothic" "Yu Gothic UI"; do
        wine_home wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ \
            /d "Noto Sans CJK JP" /f >/dev/null 2>&1 || fail "cannot replace the font $font"
    done
    wine_home timeout 120 wineserver -w
}

# The installer, silent, into the prefix's per-user programs folder: $install_dir (and its
# Windows form $win_dir).
silent_install() {
    wine_home timeout 120 wine "$1" /S >"$tmp/setup.log" 2>&1 || fail "the installer failed: $(cat "$tmp/setup.log")"
    wine_home timeout 120 wineserver -w || fail "the installer's programs did not end"
    install_dir=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Sokuho
    win_dir='C:\users\'$(id -un)'\AppData\Local\Programs\Sokuho'
    [ -f "$install_dir/sokuho.exe" ] || fail "the installer put no sokuho.exe into $install_dir"
}
