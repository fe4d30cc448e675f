#!/usr/bin/env bash
# Takes docs/mainwindow.png: the demo's main window on a virtual display, with MTS chosen, its
# captcha shown and a message typed; with --scale 2, docs/mainwindow-scale2.png, the window as
# Qt scales it for a high-density screen. Installs what it needs besides xvfb and xdotool:
# x11-apps (xwd) and imagemagick.
#
# Usage: scripts/screenshot.sh [--scale N] [output.png]   (BUILD_DIR as for scripts/demo.sh)
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
SCALE=1
if [ "${1:-}" = --scale ]; then
  SCALE=$2
  shift 2
fi
NAME=mainwindow
[ "$SCALE" = 1 ] || NAME=mainwindow-scale$SCALE
OUTPUT=$(realpath -m "${1:-$ROOT_DIR/docs/$NAME.png}")

if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_IN_XVFB:-}" != 1 ]; then
  SKIP_BUILD=1 EXTRA_PACKAGES="x11-apps imagemagick" source "$ROOT_DIR/scripts/setup.sh"
  exec env SCREENSHOT_IN_XVFB=1 xvfb-run -a -s "-screen 0 $((800 * SCALE))x$((700 * SCALE))x24" \
    "$0" --scale "$SCALE" "$OUTPUT"
fi
export QT_SCALE_FACTOR=$SCALE

export ZOVRIK_DEMO_DIR
ZOVRIK_DEMO_DIR=$(mktemp -d)
"$ROOT_DIR/scripts/demo.sh" >/dev/null &
DEMO_PID=$!
trap 'kill $DEMO_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$ZOVRIK_DEMO_DIR"' EXIT

window=
for _ in $(seq 60); do
  window=$(xdotool search --name '^Zovrik 1\.4$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "screenshot: the main window did not appear" >&2; exit 1; }

# The focus starts in the operator list: MTS, then on to the number, the message and the code.
# The pages take a moment: a fixed wait is good enough for a picture.
sleep 2
xdotool windowfocus --sync "$window"
xdotool key --delay 100 Down Tab
sleep 4
xdotool type --delay 30 9161234567
xdotool key Tab
xdotool type --delay 30 'Privet! Vstrechaemsya v 7.'
sleep 2

mkdir -p "$(dirname "$OUTPUT")"
xwd -silent -id "$window" | /usr/bin/convert xwd:- -strip -colors 128 "png8:$OUTPUT"
echo "screenshot: $OUTPUT"
