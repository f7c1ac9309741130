#!/usr/bin/env bash
# Pictures of the main window as an operator sees it, under a virtual display with a window
# manager (so the outer sizes include a real frame): docs/screenshots/window-*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
SOKUHO_EXTRA_PKGS="openbox" bash scripts/deps.sh
bash scripts/build.sh
out=${1:-docs/screenshots}
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
    openbox >/dev/null 2>&1 &
    sleep 1.5
    ${SOKUHO_BUILD_DIR:-build}/tests/screenshot_main '$out'
    kill %1"
