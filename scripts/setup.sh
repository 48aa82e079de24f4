#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need,
# and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libqt6sql6-sqlite # only the table benchmark's comparison with Qt's SQLite driver
  libgl-dev libsqlite3-dev sqlite3
  libgsf-1-dev liborcus-dev libzint-dev zbar-tools
  fonts-liberation fonts-dejavu-core
  poppler-utils xvfb xauth imagemagick xdotool openbox x11-xkb-utils x11-utils
  python3 python3-xlrd python3-xlwt python3-openpyxl python3-odf
  librsvg2-bin desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installo i pacchetti mancanti: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
