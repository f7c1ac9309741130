#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; silent when all are there.
set -euo pipefail
pkgs=(g++ cmake ninja-build qt6-base-dev qt6-translations-l10n fonts-noto-cjk xvfb xauth libbenchmark-dev
      libqt6sql6-sqlite)
# The board parses HTTP with llhttp, built from the C sources Debian ships in node-llhttp.
pkgs+=(node-llhttp)
# Its answers in gzip come from zlib.
pkgs+=(zlib1g-dev)
# The board speaks its WebSocket itself; its tests open theirs with Qt's client.
pkgs+=(qt6-websockets-dev)
# The boards on a shared database are tested on a throwaway PostgreSQL cluster.
pkgs+=(postgresql libqt6sql6-psql)
# The TLS tests make throwaway certificates with the openssl program (a minimal Debian has none).
pkgs+=(openssl)
# The results page's test drives headless Chromium through WebDriver.
pkgs+=(chromium chromium-driver python3-selenium)
# The printable results are checked in the PDF Chromium prints: its text and its pages as images.
pkgs+=(poppler-utils)
# The poster's QR code is drawn by libqrencode (optional: without it the board draws none); its
# test reads the code back with zbarimg.
pkgs+=(libqrencode-dev pkg-config zbar-tools)
# The package test builds, checks and unpacks the .deb.
pkgs+=(dpkg-dev desktop-file-utils lintian file)
[ "${SOKUHO_EXTRA_PKGS:-}" ] && pkgs+=(${SOKUHO_EXTRA_PKGS})
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
