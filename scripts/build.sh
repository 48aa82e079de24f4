#!/usr/bin/env bash
# Installs what is missing and builds everything into build/ (program folder: build/program).
#   scripts/build.sh [--werror]   --werror: compiler warnings are errors (as in CI)
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
for arg in "$@"; do
  case "$arg" in
    --werror) options+=(-DVELMORA_WERROR=ON) ;;
    *) echo "Opzione sconosciuta: $arg (uso: $0 [--werror])" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j2
