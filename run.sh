#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, builds Zovrik and starts it.
# ./run.sh --demo starts it on a demo hive against the gateway simulator instead (scripts/demo.sh).
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "$0")" && pwd)

# Before anything is installed or built: without a display there is nothing to start.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  command_line="./run.sh${*:+ $(printf '%q ' "$@")}"
  command_line=${command_line% }
  echo "Zovrik is a desktop program and no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Start it from a graphical session: $command_line" >&2
  echo "Without a screen it runs on a virtual display nobody sees (Debian's xvfb package): xvfb-run -a $command_line" >&2
  exit 1
fi
source "$ROOT_DIR/scripts/setup.sh"

if [ "${1:-}" = "--demo" ]; then
  BUILD_DIR=$BUILD_DIR exec "$ROOT_DIR/scripts/demo.sh"
fi
# Chromium refuses to start as root without this; a normal user keeps the sandbox.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
exec "$BUILD_DIR/bin/zovrik" "$@"
