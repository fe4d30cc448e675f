#!/usr/bin/env bash
# Takes docs/mainwindow.png: the demo's main window on a virtual display, with MTS chosen, its
# captcha shown and a message typed. Needs xvfb, xdotool, x11-apps (xwd) and imagemagick.
#
# Usage: scripts/screenshot.sh [output.png]   (BUILD_DIR as for scripts/demo.sh)
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
OUTPUT=$(realpath -m "${1:-$ROOT_DIR/docs/mainwindow.png}")

if [ -z "${DISPLAY:-}" ] || [ "${SCREENSHOT_IN_XVFB:-}" != 1 ]; then
  exec env SCREENSHOT_IN_XVFB=1 xvfb-run -a -s "-screen 0 800x700x24" "$0" "$@"
fi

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
