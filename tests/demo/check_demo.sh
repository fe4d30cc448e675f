#!/usr/bin/env bash
# The demo as a newcomer meets it, on a virtual display: start it, choose "1. МТС" with the
# keyboard and leave the list, and wait until the simulator has served the MTS page and issued a
# captcha code in that page load's session (the captcha pane asked for it with the page's
# cookie). Then close the program and see the demo stop the simulator.
#
# Usage: check_demo.sh DEMO_SCRIPT BUILD_DIR. Exit 77 (skipped) when a tool is missing.
set -euo pipefail
DEMO=$1
BUILD_DIR=$2

for tool in Xvfb xdotool curl jq; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

WORK=$(mktemp -d)
DEMO_PID=
XVFB_PID=
finish() {
  local pid
  for pid in $DEMO_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap finish EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- demo output:" >&2
  cat "$WORK/demo.log" >&2 || true
  exit 1
}

# Polls `command` until it succeeds, for at most `seconds`.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# A virtual display of its own: the server picks a free display number itself and writes it
# out when it is ready, so checks and other X servers starting at the same time do not collide.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
poll 30 test -s "$WORK/display" || fail "the virtual display did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")
# The suite runs headless with the offscreen platform; here the program must use the display.
unset QT_QPA_PLATFORM

ZOVRIK_DEMO_DIR=$WORK BUILD_DIR=$BUILD_DIR "$DEMO" >"$WORK/demo.log" 2>&1 &
DEMO_PID=$!

poll 30 test -s "$WORK/gatesim.port" || fail "the demo did not start the simulator"
PORT=$(cat "$WORK/gatesim.port")
state() { curl -sf --noproxy '*' --max-time 5 "http://127.0.0.1:$PORT/control/state"; }

# Searched again and again rather than with --sync: a window that vanishes during a search (the
# program makes a few at start) makes xdotool give up with an X error.
WINDOW=
find_window() {
  WINDOW=$(xdotool search --onlyvisible --name '^Zovrik 1\.4$' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ]
}
poll 60 find_window || fail "the main window did not appear"
xdotool windowfocus --sync "$WINDOW"
# The operator list has the focus from the start: the first item, then on to the next field.
xdotool key --delay 100 Down Tab

mts_captcha_issued() {
  state | jq -e '.gateways.mts as $g | ($g.pageSessions | length) > 0
      and any($g.codes[]; .session == $g.pageSessions[-1])' >/dev/null
}
poll 60 mts_captcha_issued || fail "no MTS page with its captcha; simulator record: $(state | jq -c '.gateways.mts')"
echo "the demo loaded the MTS page and its captcha: $(state | jq -c '.gateways.mts | {pageSessions, codes}')"

# Closing the program ends the demo, and the simulator with it.
xdotool windowkill "$WINDOW"
demo_ended() { ! kill -0 "$DEMO_PID" 2>/dev/null; }
poll 30 demo_ended || fail "the demo did not end with the program"
DEMO_PID=
if state >/dev/null; then
  fail "the simulator outlived the demo"
fi
echo "the demo ended and stopped the simulator"
