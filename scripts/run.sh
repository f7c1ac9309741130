#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display. Start it under a virtual one:  xvfb-run -a bash scripts/run.sh" >&2
    echo "or without any screen:                    QT_QPA_PLATFORM=offscreen bash scripts/run.sh" >&2
    exit 2
fi
exec "${SOKUHO_BUILD_DIR:-build}/sokuho" "$@"
