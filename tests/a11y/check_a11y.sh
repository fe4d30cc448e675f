#!/usr/bin/env bash
# Zovrik as a screen reader meets it, on the desktop's accessibility bus: a private session bus
# with the AT-SPI bus on it, a virtual display, the gateway simulator as the proxy, and
# check_a11y.py reading the windows through the bus and driving them with the keyboard.
#
# Usage: check_a11y.sh BIN_DIR. Exit 77 (skipped) when a tool is missing.
set -euo pipefail
BIN_DIR=$1
HERE=$(cd "$(dirname "$0")" && pwd)
PYTHON=/usr/bin/python3 # Debian's, which has pyatspi; -B: no bytecode in the source tree

for tool in dbus-run-session Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "skipped: at-spi2-core is not installed"; exit 77; }
"$PYTHON" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

WORK=$(mktemp -d)
XVFB_PID=
finish() {
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap finish EXIT
export HOME=$WORK XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The display first: the bus starts the accessibility registry with the environment it had.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 150); do [ -s "$WORK/display" ] && break; sleep 0.2; done
[ -s "$WORK/display" ] || { echo "FAIL: the virtual display did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$WORK/display")
unset QT_QPA_PLATFORM # the suite's offscreen platform has no accessibility bridge

dbus-run-session -- "$PYTHON" -B "$HERE/check_a11y.py" "$BIN_DIR" "$WORK"
