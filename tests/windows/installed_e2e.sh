#!/usr/bin/env bash
# The installed Windows uploader as an official meets it on the timing PC, end to end, under Wine
# on a virtual display with a window manager:
#   1. a fresh Wine prefix; the installer, silent; the programs, Qt's DLLs and the licences where
#      they belong, and the uninstaller in the user's list of programs;
#   2. the Linux results board on 127.0.0.1 (a port the system picks), behind a relay that records
#      every raw request the window sends from its own pages; Pravelon.ini as the timing
#      application's folder holds it (CP932, CR LF);
#   3. the installed simulator writes a short alpine race into today's day folder;
#   4. the installed window, driven with the keyboard and the mouse as an operator would: the log
#      chosen in the file dialog, the start button, until the board holds every line;
#   5. manual reports and text messages from the window's pages;
#   6. the window closed from its menu; the settings file it wrote;
#   7. the installed board started as its Start-menu entry starts it (on 127.0.0.1 here), with
#      its data in its default folder: bad starts beside it refused with the console's Japanese
#      reason and the exit codes of Linux; the installed window with no settings file delivers a
#      second race to it with no setting changed; the board's console shows a line per report;
#      its page in headless Chromium on Linux at a phone's width; the board asked to close ends
#      with its store closed; then the silent uninstall.
# The Linux build's window then goes through the same steps on the same display, and the requests
# of step 5 and the settings files of step 6 are compared between the two.
#   tests/windows/installed_e2e.sh SETUP_EXE LINUX_BUILD_DIR
# As root on Debian 12 with Wine 8, Xvfb, openbox, xdotool, ImageMagick, python3, and Debian's
# Chromium with Selenium (as the web tests). Exits non-zero with the reason at the first failure;
# every wait has a limit; everything it started is ended on the way out. Traffic stays on
# 127.0.0.1. The temporary folder is kept after a failure (with a screenshot of the display), and
# removed after a pass.
set -euo pipefail
if [ $# -ne 2 ] || [ ! -f "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 SETUP_EXE LINUX_BUILD_DIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# The windows use the window system they find: Qt's Windows plug-in under Wine, beside the
# installed program; xcb for the Linux one. The installed programs find their DLLs themselves.
unset QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
linux_build=$(cd "$2" && pwd)
board_exe=$linux_build/sokuho-board
[ -x "$board_exe" ] || board_exe=$linux_build/src/board/http/sokuho-board
for f in "$board_exe" "$linux_build/sokuho" "$linux_build/sokuho-sim"; do
    [ -x "$f" ] || { echo "installed_e2e: $f is missing: build the Linux programs first" >&2; exit 2; }
done
for tool in wine wineboot wineserver winepath Xvfb openbox xdotool xprop xwininfo import iconv python3 \
    flock chromium chromedriver; do
    command -v "$tool" >/dev/null || { echo "installed_e2e: $tool is missing" >&2; exit 2; }
done

# shellcheck source=wine_session.sh
source "$here/wine_session.sh"
wine_session installed-e2e

# ---- the display --------------------------------------------------------------------------------
start_display 1280x800
say "display $DISPLAY with openbox"

# ---- 1. a fresh prefix, the silent install ------------------------------------------------------
fresh_prefix
say "fresh Wine prefix made"

silent_install "$setup"
for f in sokuho.exe sokuho-sim.exe sokuho-board.exe uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    Qt6Network.dll Qt6Sql.dll platforms/qwindows.dll tls/qschannelbackend.dll sqldrivers/qsqlite.dll \
    translations/qtbase_ja.qm LICENSE.txt THIRD-PARTY-NOTICES.txt LGPL-3.0.txt; do
    [ -f "$install_dir/$f" ] || fail "the install has no $f in $install_dir"
done
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sokuho'
uninstall=$(wine_home timeout 60 wine reg query "$key" /v UninstallString 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *UninstallString *REG_SZ *//p')
[ -n "$uninstall" ] || fail "no uninstaller registered under $key"
uninstall_unix=$(wine_home winepath -u "$(tr -d '"' <<<"$uninstall")" 2>/dev/null)
[ "$uninstall_unix" -ef "$install_dir/uninstall.exe" ] ||
    fail "the registered uninstaller $uninstall is not the installed one"
for value in DisplayName DisplayVersion Publisher EstimatedSize DisplayIcon; do
    wine_home timeout 60 wine reg query "$key" /v "$value" >/dev/null 2>&1 ||
        fail "the uninstall entry has no $value"
done
say "installed silently into $win_dir; uninstaller registered: $uninstall"

# ---- 2. the board, the relay, the settings ------------------------------------------------------
# The race goes over HTTPS, to a venue board with a certificate of its own, which the settings
# file names as TrustedCertificate. (Wine's certificate chains do not take an authority that is
# trusted only by the program, so the authority's case is the Linux tests'.)
mkdir -p "$tmp/tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tmp/tls/board.key" \
    -out "$tmp/tls/board.pem" -days 2 -subj /CN=venue -addext subjectAltName=IP:127.0.0.1 \
    >"$tmp/tls/openssl.log" 2>&1 || fail "openssl failed: $(cat "$tmp/tls/openssl.log")"
cp "$tmp/tls/board.pem" "$tmp/tls/ca.pem"
export E2E_CA_FILE=$tmp/tls/ca.pem
trusted_win='C:\ZEFA Apli\Alpine\venue-board.pem'

spawn board "$board_exe" --listen 127.0.0.1:0 --data "$tmp/board" --tls-cert "$tmp/tls/board.pem" \
    --tls-key "$tmp/tls/board.key"
wait_until 20 "the board did not start (see $tmp/board.log)" grep -q '^listening on ' "$tmp/board.log"
board_port=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$tmp/board.log")
[ -n "$board_port" ] || fail "the board says: $(head -n 1 "$tmp/board.log")"
board=https://127.0.0.1:$board_port
# The window's own sends go through a relay that records them, to a plain board of their own.
spawn desk "$board_exe" --listen 127.0.0.1:0 --data "$tmp/desk"
wait_until 20 "the plain board did not start (see $tmp/desk.log)" grep -q '^listening on ' "$tmp/desk.log"
desk_port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$tmp/desk.log")
[ -n "$desk_port" ] || fail "the plain board says: $(head -n 1 "$tmp/desk.log")"
mkdir -p "$tmp/requests"
spawn relay python3 "$here/recording_relay.py" --out "$tmp/requests" --upstream "127.0.0.1:$desk_port" \
    --lifetime 900
wait_until 20 "the relay did not start (see $tmp/relay.log)" grep -q '^listening on ' "$tmp/relay.log"
relay_port=$(sed -n 's/^listening on \([0-9]*\)$/\1/p' "$tmp/relay.log")
say "the race's board on $board (TLS), the window's own sends through the relay on 127.0.0.1:$relay_port"

# The first free text carries characters that only code page 932 as Windows has it maps (a
# circled digit, a full-width tilde) and a full-width blank, through the file, the field and the
# message.
mess1='①第１本目　スタート１０分前～'
write_ini() {
    mkdir -p "$1/drive_c/ZEFA Apli/Alpine"
    printf '%s\r\n' '[Form]' 'FormLeft=120' 'FormTop=90' 'Sector=0' '' '[URL]' \
        "TargetURL=http://127.0.0.1:$relay_port/zefa/" '' '[Message]' "Mess1=$mess1" \
        Mess{2..8}= '' '[Follow]' 'SendLastLineAfter=1' '' '[Link]' "TrustedCertificate=$trusted_win" |
        iconv -f UTF-8 -t CP932 >"$1/drive_c/ZEFA Apli/Alpine/Pravelon.ini"
    cp "$tmp/tls/ca.pem" "$1/drive_c/ZEFA Apli/Alpine/venue-board.pem"
}
write_ini "$WINEPREFIX"
cp "$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini" "$tmp/Pravelon-before.ini"

# ---- 3. the race ---------------------------------------------------------------------------------
sim_args=(--category AL --racers 3 --seed 7 --fast --base "$board/zefa/")
wine_home timeout 120 wine "$install_dir/sokuho-sim.exe" "${sim_args[@]}" >"$tmp/sim.out" 2>&1 ||
    fail "the installed sokuho-sim.exe failed: $(cat "$tmp/sim.out")"
log_win=$(head -n 1 "$tmp/sim.out" | tr -d '\r')
log_unix=$(wine_home winepath -u "$log_win" 2>/dev/null)
[ -s "$log_unix" ] || fail "the simulator wrote no log: $(cat "$tmp/sim.out")"
race=$(grep -ao 'tcode=.\{12\}' "$log_unix" | head -n 1 | cut -c7-)
lines=$(grep -c . "$log_unix")
# The same race from the Linux simulator, as a check of the Windows one's log.
WINEPREFIX=$tmp/linux-sim "$linux_build/sokuho-sim" "${sim_args[@]}" --out "$tmp/linux-sim.txt" >/dev/null ||
    fail "the Linux sokuho-sim failed"
cmp -s "$log_unix" "$tmp/linux-sim.txt" || fail "the installed simulator wrote another log than the Linux one"
say "race $race, $lines lines written by the installed simulator into $log_win (same bytes as the Linux one)"

# ---- the operator's steps, for either build of the window ---------------------------------------
# Typed key by key: Wine loses characters that `xdotool type` sends through a remapped key.
press_text() {
    local text=$1 keys=() c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case "$c" in
        [A-Za-z0-9]) keys+=("$c") ;;
        ' ') keys+=(space) ;;
        :) keys+=(colon) ;;
        \\) keys+=(backslash) ;;
        /) keys+=(slash) ;;
        .) keys+=(period) ;;
        -) keys+=(minus) ;;
        _) keys+=(underscore) ;;
        *) fail "press_text: no key for '$c'" ;;
        esac
    done
    xdotool key --delay 30 "${keys[@]}"
}
visible() { xdotool search --onlyvisible --class "$1" 2>/dev/null || true; }
# The window's dialog: a visible window of the program that is not the main window.
dialog_of() { visible "$1" | grep -vx "$2" | head -n 1; }
has_dialog() { [ -n "$(dialog_of "$1" "$2")" ]; }
no_dialog() { [ -z "$(dialog_of "$1" "$2")" ]; }
request_count() { find "$tmp/requests" -name '*.req' | wc -l; }
has_requests() { [ "$(request_count)" -ge "$1" ]; }
# Alt, then Right to the menu bar item, then Return. Items: 0 file, 1 upload, 2 status, 3 free
# text, 4 fixed text.
menu() {
    xdotool key alt
    sleep 0.3
    local i keys=()
    for ((i = 0; i < $1; i++)); do keys+=(Right); done
    xdotool key --delay 60 "${keys[@]}" Return
    sleep 0.5
}
# One report or message: the keys that send it, then the relay's count of requests reached.
send_and_wait() {
    local what=$1 class=$2 main=$3
    shift 3
    local before
    before=$(request_count)
    xdotool key --delay 120 "$@"
    wait_until 20 "the window sent no request for $what" has_requests $((before + 1))
    # Pauses that follow a send (the text messages' 300 ms) end before the next key counts.
    sleep 0.5
    no_dialog "$class" "$main" || fail "a box opened after $what: $(xdotool getwindowname "$(dialog_of "$class" "$main")")"
}

# drive NAME CLASS LOG_PATH_AS_TYPED FOLDER PROGRAM...: the operator's steps 4 to 6 with one
# window started in FOLDER.
drive() {
    local name=$1 class=$2 typed_log=$3 folder=$4
    shift 4
    mkdir -p "$tmp/requests-$name"
    local after_id
    after_id=$(python3 "$here/e2e_checks.py" feed-top "$board")

    local started_ms
    started_ms=$(date +%s%3N)
    spawn_in "$folder" "window-$name" "$@"
    local program=$!
    local main=""
    # The main window by its caption (the version is plain ASCII in it).
    find_main() {
        local w
        for w in $(visible "$class"); do
            if xdotool getwindowname "$w" 2>/dev/null | grep -q 'V1\.033'; then main=$w; return 0; fi
        done
        return 1
    }
    wait_until 60 "the $name window did not open" find_main
    say "$name window shown $(($(date +%s%3N) - started_ms)) ms after its start"
    # A second start, as a second click on the Start-menu entry: it hands over to this window
    # and ends, and no second window opens.
    started_ms=$(date +%s%3N)
    (cd "$folder" && exec timeout 60 "$@") >"$tmp/second-$name.log" 2>&1 ||
        fail "the second start of the $name window failed: $(cat "$tmp/second-$name.log")"
    local open=0 w
    for w in $(visible "$class"); do
        if xdotool getwindowname "$w" 2>/dev/null | grep -q 'V1\.033'; then open=$((open + 1)); fi
    done
    [ "$open" -eq 1 ] || fail "a second start of the $name window left $open windows open"
    say "$name window: a second start ended after $(($(date +%s%3N) - started_ms)) ms, one window open"
    # Where the window manager put it: the frame's corner is the client area's less the frame.
    local info x y w h extents
    info=$(xwininfo -id "$main")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    say "$name window open: client area ${w}x$h at $x,$y; frame (left, right, top, bottom)" \
        "$extents, so its corner at $((x - ${extents%%,*})),$((y - $(cut -d, -f3 <<<"$extents")))"

    # 4. The file field (Edit1, below the start button) double-clicked opens the file dialog;
    # a typed absolute path and Return accept it.
    xdotool mousemove --window "$main" 200 65 click --repeat 2 --delay 100 1
    wait_until 20 "no file dialog after a double click on the file field" has_dialog "$class" "$main"
    sleep 0.5
    press_text "$typed_log"
    xdotool key Return
    wait_until 20 "the file dialog did not take $typed_log" no_dialog "$class" "$main"
    # Back in the file field: Shift+Tab to the start button, Return presses it.
    xdotool key --delay 200 shift+Tab Return
    local seconds=$((lines * 2 + $(grep -c NEXTSTN "$log_unix") + 30))
    python3 "$here/e2e_checks.py" wait-board "$board" "$log_unix" "$after_id" "$seconds" ||
        fail "the $name window did not deliver the log"
    say "$name window: every line of the log on the board"
    # The follower's tick goes on for its two pauses of 500 ms after the last line, and keys
    # typed meanwhile wait for its end. The Windows build then loses the Alt of a menu key
    # sequence and the Return that follows lands on the start button, stopping the follow: the
    # operator here waits for the tick to end, as nothing outside shows when it has.
    sleep 2.5

    # 5. Manual reports on the status page: the next starter, a did-not-start, a finish time.
    menu 2
    send_and_wait "the next starter" "$class" "$main" 7 Return Return
    send_and_wait "a did-not-start" "$class" "$main" Down 1 2 Return Return
    # From the next starter's field, Tab passes the run selector to the finish bib.
    send_and_wait "a finish time" "$class" "$main" Up Tab Tab 8 Return 1 2 3 4 5 Return Return
    # Text messages: the first free text as stored, a second typed with blanks around it.
    menu 3
    send_and_wait "the first free text" "$class" "$main" Tab Return
    xdotool key --delay 60 Tab space space L a p space 2 space o k space space
    send_and_wait "the second free text" "$class" "$main" Tab Return
    # A fixed text: the fourth, checked with Space, sent by the button after the group.
    menu 4
    send_and_wait "a fixed text" "$class" "$main" Down Down Down space Tab Return
    say "$name window: 3 manual reports and 3 text messages sent"

    # 6. "ファイル" - "閉じる" from the keyboard; the window writes the settings and ends.
    xdotool key alt
    sleep 0.3
    xdotool key --delay 200 Return Down Return
    wait_until 30 "the $name window did not close from its menu" eval "! kill -0 $program 2>/dev/null"
    say "$name window closed"
    mv "$tmp/requests/"*.req "$tmp/requests-$name/"
}

# ---- 4. to 6. with the installed window ----------------------------------------------------------
# Started as its Start-menu entry starts it: from the installation folder.
drive windows sokuho.exe "$log_win" "$install_dir" env HOME="$tmp/home" wine "$win_dir\\sokuho.exe"
cp "$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini" "$tmp/Pravelon-windows.ini"

# ---- 7. the installed board, and the installed uploader with no settings file --------------------
# As a new user meets them: 速報ボード from the Start menu, then the uploader as installed, with
# no settings file, whose default http://127.0.0.1/zefa/ is the board's port 80. The entry starts
# the board on every address; here it listens on 127.0.0.1 only (the run sends from loopback
# alone). Port 80 is one per machine: runs of this script take turns at it.
menu_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
[ -f "$menu_dir/速報ボード.lnk" ] || fail "the install has no Start-menu entry 速報ボード"
tr -d '\000' <"$menu_dir/速報ボード.lnk" | grep -aq -- '--listen 0.0.0.0:80' ||
    fail "the entry 速報ボード does not start the board on every address, port 80"
exec {port80}>"${TMPDIR:-/tmp}/sokuho-port-80.lock"
flock -w 900 "$port80" || fail "port 80 stayed with another run of this script"
venue=http://127.0.0.1:80
venue_data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Sokuho/board
started_ms=$(date +%s%3N)
spawn venue wine_home wine "$install_dir/sokuho-board.exe" --listen 127.0.0.1:80
venue_pid=$!
wait_until 60 "the installed board did not start (see $tmp/venue.log)" grep -q '^受け取った報告:' "$tmp/venue.log"
say "the installed board serves $venue after $(($(date +%s%3N) - started_ms)) ms, its data in" \
    "%LOCALAPPDATA%\\Sokuho\\board; it says: $(grep -a -m1 'アップローダーの送信先' "$tmp/venue.log" | tr -d '\r')"
[ -f "$venue_data/board.sqlite" ] || fail "the installed board keeps no store in $venue_data"

# Bad starts beside it: what the console says, the exit codes of Linux, nothing of the store
# touched.
store_state() { (cd "$venue_data" && stat -c '%n %s %Y' board.sqlite* | sort); }
before=$(store_state)
bad_start() {
    local code=$1 told=$2 rc=0
    shift 2
    wine_home timeout 60 wine "$install_dir/sokuho-board.exe" "$@" >"$tmp/bad.log" 2>&1 || rc=$?
    [ "$rc" -eq "$code" ] || fail "sokuho-board.exe $* ended with $rc, not $code: $(tr -d '\r' <"$tmp/bad.log")"
    grep -aq "$told" "$tmp/bad.log" || fail "sokuho-board.exe $* did not say $told: $(tr -d '\r' <"$tmp/bad.log")"
    say "sokuho-board.exe $*: exit $rc, \"$(grep -a -m1 "$told" "$tmp/bad.log" | tr -d '\r')\""
}
bad_start 2 '別の速報ボード' --listen 127.0.0.1:0
bad_start 3 'ポート 80 はほかのプログラムが使っているため' --listen 127.0.0.1:80 --data 'C:\venue-other'
[ ! -e "$WINEPREFIX/drive_c/venue-other/board.sqlite" ] || fail "a board refused its port made a store"
: >"$WINEPREFIX/drive_c/a-file"
bad_start 2 '書き込めないため' --listen 127.0.0.1:0 --data 'C:\a-file\board'
[ "$(store_state)" = "$before" ] || fail "a refused board touched the store: $before / $(store_state)"

# A race in today's day folder with the simulator's defaults: its log's URLs name
# http://127.0.0.1/zefa/, as the timing application's do with its own defaults.
wine_home timeout 120 wine "$install_dir/sokuho-sim.exe" --category AL --racers 3 --seed 11 --fast \
    >"$tmp/venue-sim.out" 2>&1 || fail "the installed sokuho-sim.exe failed: $(cat "$tmp/venue-sim.out")"
venue_log_win=$(head -n 1 "$tmp/venue-sim.out" | tr -d '\r')
venue_log_unix=$(wine_home winepath -u "$venue_log_win" 2>/dev/null)
venue_race=$(grep -ao 'tcode=.\{12\}' "$venue_log_unix" | head -n 1 | cut -c7-)
venue_lines=$(grep -c . "$venue_log_unix")
grep -aq '^http://127\.0\.0\.1/zefa/' "$venue_log_unix" || fail "the simulator's log does not name http://127.0.0.1/zefa/"

# No settings file: the window starts with its defaults.
rm -f "$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini"
after_id=$(python3 "$here/e2e_checks.py" feed-top "$venue")
spawn_in "$install_dir" window-venue env HOME="$tmp/home" wine "$win_dir\\sokuho.exe"
venue_window=$!
main=""
find_venue_main() {
    local w
    for w in $(visible sokuho.exe); do
        if xdotool getwindowname "$w" 2>/dev/null | grep -q 'V1\.033'; then main=$w; return 0; fi
    done
    return 1
}
wait_until 60 "the window with no settings file did not open" find_venue_main
xdotool mousemove --window "$main" 200 65 click --repeat 2 --delay 100 1
wait_until 20 "no file dialog after a double click on the file field" has_dialog sokuho.exe "$main"
sleep 0.5
press_text "$venue_log_win"
xdotool key Return
wait_until 20 "the file dialog did not take $venue_log_win" no_dialog sokuho.exe "$main"
xdotool key --delay 200 shift+Tab Return
# With no settings the log's last line waits for a line to follow it (it may still be being
# written; [Follow] SendLastLineAfter would release it): every line but the last.
grep -a . "$venue_log_unix" | head -n -1 >"$tmp/venue-sent.txt"
venue_sent=$((venue_lines - 1))
python3 "$here/e2e_checks.py" wait-board "$venue" "$tmp/venue-sent.txt" "$after_id" $((venue_lines * 2 + 30)) ||
    fail "the window with no settings file did not deliver the log to the installed board"
sleep 2.5
# A manual report goes to the window's own base URL, the default one.
top=$(python3 "$here/e2e_checks.py" feed-top "$venue")
menu 2
xdotool key --delay 120 7 Return Return
has_new_report() { [ "$(python3 "$here/e2e_checks.py" feed-top "$venue")" -gt "$top" ]; }
wait_until 20 "the next starter typed in the window did not reach the installed board" has_new_report
sleep 0.5
no_dialog sokuho.exe "$main" || fail "a box opened after the manual report"
xdotool key alt
sleep 0.3
xdotool key --delay 200 Return Down Return
wait_until 30 "the window with no settings file did not close from its menu" eval "! kill -0 $venue_window 2>/dev/null"
iconv -f CP932 -t UTF-8 "$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini" | grep -q '^TargetURL=http://127\.0\.0\.1/zefa/' ||
    fail "the window wrote another TargetURL than its default"
taken=$(sed -n '/^受け取った報告:/,$p' "$tmp/venue.log" | grep -ac '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] ')
[ "$taken" -eq $((venue_sent + 1)) ] ||
    fail "the board's console shows $taken reports taken, not the $((venue_sent + 1)) sent"
say "the installed window with no settings file delivered race $venue_race ($venue_sent lines and a" \
    "manual report) to the installed board; its console shows one line per report, the last:" \
    "$(grep -a '^[0-9][0-9]:[0-9][0-9]:' "$tmp/venue.log" | tail -n 1 | tr -d '\r')"

# The page the Windows board serves, in Chromium on Linux at a phone's width.
/usr/bin/python3 "$here/venue_page.py" "$venue" "$venue_race" "$tmp/venue-phone.png" ||
    fail "the installed board's page does not show the race"
# E2E_PICTURES=DIR keeps the page's picture.
[ -z "${E2E_PICTURES:-}" ] || cp "$tmp/venue-phone.png" "$E2E_PICTURES/board-windows-phone.png"

# Asked to close, as taskkill without /F asks (a console window's close is the console's own
# event, and this board's output goes to a file): it ends well, its store closed (the
# write-ahead log folded in).
wine_home timeout 60 wine taskkill /IM sokuho-board.exe >"$tmp/taskkill.log" 2>&1 ||
    fail "taskkill failed: $(tr -d '\r' <"$tmp/taskkill.log")"
wait_until 30 "the installed board did not end when asked to close" eval "! kill -0 $venue_pid 2>/dev/null"
venue_rc=0
wait "$venue_pid" || venue_rc=$?
[ "$venue_rc" -eq 0 ] || fail "the installed board ended with $venue_rc when asked to close"
[ ! -e "$venue_data/board.sqlite-wal" ] || fail "the installed board ended without closing its store"
exec {port80}>&-
say "the installed board ended when asked to close, its store closed"

# The silent uninstall after a day's use: the settings stay in the timing application's folder;
# whatever the program left beside itself is named.
wine_home timeout 120 wine "$install_dir/uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 ||
    fail "the uninstaller failed: $(cat "$tmp/uninstall.log")"
wine_home timeout 120 wineserver -w || fail "the uninstaller's programs did not end"
! wine_home timeout 60 wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall left $key"
[ -f "$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini" ] || fail "the uninstall took the settings"
if [ -e "$install_dir" ]; then
    say "note: the uninstall left $win_dir holding: $(cd "$install_dir" && find . -type f | sed 's|^\./||' | tr '\n' ' ')"
else
    say "uninstalled silently: $win_dir is gone, the settings stay"
fi

# ---- the same with the Linux window ---------------------------------------------------------------
# Its own drive C: with the same settings and the same log, at the same place.
write_ini "$tmp/linux-root"
log_linux=$tmp/linux-root/drive_c/${log_unix#"$WINEPREFIX/drive_c/"}
mkdir -p "$(dirname "$log_linux")"
cp "$log_unix" "$log_linux"
mkdir -p "$tmp/linux-work"
drive linux sokuho "$log_linux" "$tmp/linux-work" env -u QT_QPA_PLATFORM \
    WINEPREFIX="$tmp/linux-root" XDG_STATE_HOME="$tmp/linux-state" "$linux_build/sokuho"
cp "$tmp/linux-root/drive_c/ZEFA Apli/Alpine/Pravelon.ini" "$tmp/Pravelon-linux.ini"

# ---- the comparisons -------------------------------------------------------------------------------
python3 "$here/e2e_checks.py" requests "$tmp/requests-windows" "$tmp/requests-linux" "$race" "$mess1" ||
    fail "the windows' requests"
python3 "$here/e2e_checks.py" ini "$tmp/Pravelon-windows.ini" "$tmp/Pravelon-linux.ini" \
    "$tmp/Pravelon-before.ini" || fail "the settings files"
say "installed_e2e: passed"
