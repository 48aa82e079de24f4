#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (offscreen).
#   scripts/test.sh [--werror]   (passed on to scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2
