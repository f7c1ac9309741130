#!/usr/bin/env bash
# Pictures of the Windows build as an official meets it, under Wine on a virtual display, in a
# fresh Wine prefix whose Japanese user-interface fonts are Debian's Noto Sans CJK JP:
#   1. the installer's pages, not silent, on a Japanese system: Wine's own desktop with its
#      taskbar (installer-welcome, -licence, -folder, -done, -finish), then the window that its
#      finish page starts, with its icon in the title bar and its button on the taskbar
#      (window-windows-desktop);
#   2. the main window framed by a window manager, as before: window-windows-upload.png and
#      window-windows-status.png;
#   3. the venue board's console window as the Start menu's 速報ボード opens it, after a few
#      reports (board-windows-console.png), then closed as a person closes it.
#   scripts/windows/screenshots.sh [SETUP_EXE] [OUT_DIR]
# Default: the installer in build-win/package/, into docs/screenshots.
set -euo pipefail
cd "$(dirname "$0")/../.."
setup=${1:-$(ls build-win/package/sokuho-*-win64-setup.exe 2>/dev/null | head -1)}
[ -f "$setup" ] || { echo "screenshots: no installer (bash scripts/windows.sh first)" >&2; exit 2; }
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")
out=${2:-docs/screenshots}
bash scripts/windows/deps.sh
mkdir -p "$out"
out=$(cd "$out" && pwd)
unset QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH
# shellcheck source=../../tests/windows/wine_session.sh
source tests/windows/wine_session.sh
wine_session win-shots

# The display, 96 dots per inch as the window was designed for, and a window manager.
start_display 1024x768 -dpi 96
fresh_prefix
japanese_fonts
say "fresh Wine prefix with Japanese fonts"
# Settings as the timing application's folder holds them: the window at a known place.
mkdir -p "$WINEPREFIX/drive_c/ZEFA Apli/Alpine"
printf '%s\r\n' '[Form]' 'FormLeft=40' 'FormTop=40' 'Sector=0' '' '[URL]' \
    'TargetURL=http://127.0.0.1/zefa/' >"$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini"

# ---- 1. the installer on Wine's desktop named "shell", which has a taskbar -------------------
# A Japanese system: the installer speaks the system's language.
japanese() { wine_home env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$@"; }
spawn desktop japanese wine explorer /desktop=shell,1024x768 "$setup"
desktop=$!
# Nothing outside tells when a page has been drawn: short pauses.
page() {
    sleep "$2"
    import -window root "$out/$1.png"
    say "$out/$1.png"
}
page installer-welcome 12
xdotool key Return
page installer-licence 2
xdotool key Return
page installer-folder 2
xdotool key Return
install_dir=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Sokuho
wait_until 120 "the installer did not finish" test -f "$install_dir/uninstall.exe"
page installer-done 3
xdotool key Return
page installer-finish 2
# Its check box is ticked: the finish button starts the window.
xdotool key Return
page window-windows-desktop 12
# The window closed from its menu; the desktop ends with its last program.
xdotool key alt
sleep 0.3
xdotool key --delay 200 Return Down Return
sleep 3
timeout 20 wineserver -k >/dev/null 2>&1 || true
timeout 20 wineserver -w >/dev/null 2>&1 || true
wait "$desktop" 2>/dev/null || true

# ---- 2. the window framed by the window manager -------------------------------------------------
spawn_in "$install_dir" window env HOME="$tmp/home" wine sokuho.exe
program=$!
main=""
find_main() {
    local w
    for w in $(xdotool search --onlyvisible --class sokuho.exe 2>/dev/null); do
        if xdotool getwindowname "$w" 2>/dev/null | grep -q 'V1\.033'; then main=$w; return 0; fi
    done
    return 1
}
wait_until 60 "the window did not open" find_main

# The window with its frame, cut from the whole display.
shoot() {
    local info x y w h extents l r t b
    info=$(xwininfo -id "$main")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r l r t b <<<"$extents"
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$1"
    say "$1: frame $((w + l + r))x$((h + t + b)) at $((x - l)),$((y - t))"
}
# Painting ends shortly after the window shows; nothing outside tells when, so a short pause.
sleep 2
shoot "$out/window-windows-upload.png"
# The status page from the menu, by the keyboard: Alt, two to the right, Return.
xdotool key alt
sleep 0.3
xdotool key --delay 60 Right Right Return
sleep 1
shoot "$out/window-windows-status.png"

xdotool key alt
sleep 0.3
xdotool key --delay 200 Return Down Return
wait_until 30 "the window did not close from its menu" eval "! kill -0 $program 2>/dev/null"

# ---- 3. the venue board's console window, as its Start-menu entry opens it ----------------------
# Wine's console draws with the face its settings name; Noto Sans Mono CJK JP has the Japanese
# glyphs (Wine gives each character a cell as wide as the font's widest, so Latin text stands
# apart). The entry listens on port 80, one per machine: runs of the installed end-to-end test
# take turns at it.
wine_home wine reg add 'HKCU\Console' /v FaceName /t REG_SZ /d "Noto Sans Mono CJK JP" /f >/dev/null 2>&1
wine_home wine reg add 'HKCU\Console' /v FontSize /t REG_DWORD /d 0x00100000 /f >/dev/null 2>&1
wine_home timeout 60 wineserver -w
exec {port80}>"${TMPDIR:-/tmp}/sokuho-port-80.lock"
flock -w 900 "$port80" || fail "port 80 stayed with another run"
board_data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Sokuho/board
# Started as its Start-menu entry starts it (the installer's shortcuts are not made on Wine's
# desktop here, "ショートカット作成エラー", so its command line rather than the link).
win_dir='C:\users\'$(id -un)'\AppData\Local\Programs\Sokuho'
spawn console wine_home wine start /d "$win_dir" "$win_dir\sokuho-board.exe" --listen 0.0.0.0:80
console=""
find_console() { console=$(xdotool search --onlyvisible --name '^速報ボード$' 2>/dev/null | head -n 1); [ -n "$console" ]; }
wait_until 60 "the board's console window did not open" find_console
serving() { curl -sS --noproxy '*' -o /dev/null --max-time 5 http://127.0.0.1:80/api/races 2>/dev/null; }
wait_until 60 "the board did not serve on 127.0.0.1:80" serving
# A few reports as the uploader sends them, from the installed simulator's log of a race (its
# URLs name http://127.0.0.1/zefa/, the board's port 80 on this machine).
wine_home timeout 120 wine "$install_dir/sokuho-sim.exe" --category AL --racers 3 --seed 5 --fast \
    >"$tmp/sim.out" 2>&1 || fail "the simulator failed: $(cat "$tmp/sim.out")"
log=$(wine_home winepath -u "$(head -n 1 "$tmp/sim.out" | tr -d '\r')" 2>/dev/null)
python3 - "$log" <<'SEND' || fail "the board took no report"
import sys, urllib.request
sys.path.insert(0, "tests/windows")
from e2e_checks import log_lines, request_target
no_proxy = urllib.request.build_opener(urllib.request.ProxyHandler({}))
for line in log_lines(sys.argv[1])[:9]:
    target = request_target(line).decode("ascii") + "&send=10:00:00"
    no_proxy.open("http://127.0.0.1:80" + target, timeout=10).read()
SEND
sleep 2
shoot_console() {
    local info x y w h extents l r t b
    info=$(xwininfo -id "$console")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$console" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r l r t b <<<"$extents"
    import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$1"
    say "$1: frame $((w + l + r))x$((h + t + b)) at $((x - l)),$((y - t))"
}
shoot_console "$out/board-windows-console.png"
# Closed as the person closes it. On Windows the console tells the board (CTRL_CLOSE_EVENT), which
# closes its store; Wine's console may end its programs outright instead, which every answered
# report survives (each is committed before its answer) and the next start takes over from.
xdotool windowactivate --sync "$console" key alt+F4 2>/dev/null || xdotool key alt+F4
wait_until 30 "the board still serves after its window was closed" eval "! serving"
if [ -e "$board_data/sokuho-board.lock" ] || [ -e "$board_data/board.sqlite-wal" ]; then
    say "the console window closed: the board ended without closing its store (Wine's console ended it)"
else
    say "the console window closed: the board ended, its store closed"
fi
