#!/usr/bin/env bash
# Builds everything and makes the Debian package build/package/velmora_<versione>_<arch>.deb.
#   scripts/package.sh [--werror]   (passed on to scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
rm -f build/package/velmora_*.deb
(cd build && cpack -G DEB -B package >/dev/null)
deb=$(ls build/package/velmora_*.deb)
# The dependencies are computed from what the executables link: Qt's widgets must be among them.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libqt6widgets6*) ;;
  *) echo "Dipendenze del pacchetto incomplete: $depends" >&2; exit 1 ;;
esac
echo "Pacchetto: $deb"
echo "Dipendenze: $depends"
