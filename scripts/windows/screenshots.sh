#!/usr/bin/env bash
# Pictures of the Windows build's main window as an official sees it: the program under Wine on a
# virtual display with a window manager (so the pictures hold a real frame), in a fresh Wine prefix
# whose Japanese user-interface fonts are Debian's Noto Sans CJK JP. Writes
# docs/screenshots/window-windows-upload.png and window-windows-status.png.
#   scripts/windows/screenshots.sh [SETUP_EXE | PROGRAM_FOLDER] [OUT_DIR]
# An installer is installed silently into the prefix first; a folder must hold sokuho.exe with its
# DLLs and plug-ins. Default: the package folder build-win/package/sokuho, which the installer
# installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
from=${1:-build-win/package/sokuho}
out=${2:-docs/screenshots}
bash scripts/windows/deps.sh
mkdir -p "$out"
out=$(cd "$out" && pwd)

start_ms=$(date +%s%3N)
say() { printf '[%5ds] %s\n' $((($(date +%s%3N) - start_ms) / 1000)) "$*"; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sokuho-win-shots.XXXXXX")
pids=()
fail() {
    echo "screenshots: $*" >&2
    exit 1
}
cleanup() {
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
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local end=$(($(date +%s%3N) + seconds * 1000))
    until "$@"; do
        [ "$(date +%s%3N)" -lt "$end" ] || fail "$what (waited ${seconds} s)"
        sleep 0.2
    done
}

# The display, 96 dots per inch as the window was designed for, and a window manager.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
wait_until 20 "Xvfb did not start" grep -q '[0-9]' "$tmp/display"
export DISPLAY=:$(tr -dc 0-9 <"$tmp/display")
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 20 "openbox did not take the display" has_window_manager

# A prefix of its own, with a home of its own (Wine links the prefix's folders to the home's).
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export HOME=$tmp/home
mkdir -p "$HOME"
timeout 300 wineboot -u >"$tmp/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$tmp/wineboot.log")"
# Wine has no Japanese fonts of its own: the fonts a Japanese Windows draws its dialogs and
# fallback text with are Noto Sans CJK JP here (fonts-noto-cjk, found through fontconfig).
for font in "MS UI Gothic" "MS Gothic" "MS PGothic" "Meiryo" "Meiryo UI" "Yu Gothic" "Yu Gothic UI"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$font" /t REG_SZ /d "Noto Sans CJK JP" /f \
        >/dev/null 2>&1 || fail "cannot replace the font $font"
done
timeout 120 wineserver -w
say "fresh Wine prefix with Japanese fonts"

if [ -f "$from" ]; then
    timeout 120 wine "$from" /S >"$tmp/setup.log" 2>&1 || fail "the installer failed: $(cat "$tmp/setup.log")"
    timeout 120 wineserver -w
    program_dir=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Sokuho
    say "installed $from"
else
    program_dir=$(cd "$from" && pwd)
fi
[ -f "$program_dir/sokuho.exe" ] || fail "no sokuho.exe in $program_dir"

# Settings as the timing application's folder holds them: the window at a known place.
mkdir -p "$WINEPREFIX/drive_c/ZEFA Apli/Alpine"
printf '%s\r\n' '[Form]' 'FormLeft=40' 'FormTop=40' 'Sector=0' '' '[URL]' \
    'TargetURL=http://127.0.0.1/zefa/' >"$WINEPREFIX/drive_c/ZEFA Apli/Alpine/Pravelon.ini"

(cd "$program_dir" && exec wine sokuho.exe) >"$tmp/window.log" 2>&1 &
pids+=($!)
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
