#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, builds Zovrik and runs every test headless.
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "$0")" && pwd)
source "$ROOT_DIR/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
