#!/usr/bin/env bash
# Installs what the Windows cross-build, its tests under Wine and the installer need, beside the
# Linux build's own packages (whose moc, rcc and uic of the same Qt serve as host tools). Adds a
# deb-src entry for Debian's own archive when the machine has none, so that Qt's source comes from
# the same qt6-base package as the Linux Qt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
# tcl: the SQLite amalgamation for Qt SQL is made with tclsh; librsvg2-bin: the icon from its SVG;
# libz-mingw-w64-dev: zlib for the board's answers in gzip.
SOKUHO_EXTRA_PKGS="g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis dpkg-dev zip unzip openbox x11-apps imagemagick tcl librsvg2-bin libz-mingw-w64-dev" \
    bash "$here/../deps.sh"
# The installed window's end-to-end run (tests/windows/installed_e2e.sh) is driven by xdotool.
SOKUHO_EXTRA_PKGS="xdotool" bash "$here/../deps.sh"
if ! apt-get source --print-uris -qq qt6-base >/dev/null 2>&1; then
    echo "Adding a deb-src entry for Debian's archive"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm bookworm-updates' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        $sudo tee /etc/apt/sources.list.d/sokuho-deb-src.sources >/dev/null
    $sudo apt-get update -qq
fi
