#!/usr/bin/env bash
# The installed package's Qt plug-ins against what the programs ask for: a fresh Wine prefix, the
# installer silent, then the build's plugin_check.exe with the installed folder as the only place
# for DLLs and plug-ins (tests/windows/plugin_check_win.cpp says what it checks).
#   tests/windows/installed_plugins.sh SETUP_EXE WINDOWS_BUILD_DIR
set -euo pipefail
if [ $# -ne 2 ] || [ ! -f "$1" ] || [ ! -f "$2/tests/plugin_check.exe" ]; then
    echo "usage: $0 SETUP_EXE WINDOWS_BUILD_DIR (with tests/plugin_check.exe built)" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
check=$(cd "$2/tests" && pwd)/plugin_check.exe
unset QT_QPA_PLATFORM QT_PLUGIN_PATH WINEPATH
# shellcheck source=wine_session.sh
source "$here/wine_session.sh"
wine_session installed-plugins
fresh_prefix
silent_install "$setup"
# The check beside nothing of Qt's: it loads Qt's DLLs from the installed folder alone.
cp "$check" "$tmp/plugin_check.exe"
WINEPATH="$win_dir" wine_home timeout 120 wine "$tmp/plugin_check.exe" "$win_dir" 2>&1 | tr -d '\r' ||
    fail "the installed plug-ins are not those the programs ask for"
