#!/usr/bin/env bash
# Zovrik as a native Wayland client: Weston's headless compositor, which draws in software with no
# GPU at all, the gateway simulator as the proxy, and check_wayland.py driving the windows through
# the accessibility bus (Wayland lets no program send keys to another's windows).
#
# Usage: check_wayland.sh BIN_DIR. Exit 77 (skipped) with the reason when a tool is missing or the
# compositor cannot run here.
set -euo pipefail
BIN_DIR=$1
HERE=$(cd "$(dirname "$0")" && pwd)
PYTHON=/usr/bin/python3 # Debian's, which has pyatspi; -B: no bytecode in the source tree

skip() {
  echo "skipped: $*"
  exit 77
}
for tool in weston weston-screenshooter dbus-run-session convert; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
  skip "Qt's Wayland platform (qt6-wayland) is not installed"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
"$PYTHON" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

WORK=$(mktemp -d)
WESTON_PID=
finish() {
  if [ -n "$WESTON_PID" ]; then
    kill "$WESTON_PID" 2>/dev/null || true
    wait "$WESTON_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap finish EXIT
export HOME=$WORK XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# --debug lets weston-screenshooter take pictures of the output.
SOCKET=zovrik-check
weston --backend=headless-backend.so --socket="$SOCKET" --use-pixman --debug --idle-time=0 \
  >"$WORK/weston.log" 2>&1 &
WESTON_PID=$!
for _ in $(seq 150); do
  [ -S "$XDG_RUNTIME_DIR/$SOCKET" ] && break
  kill -0 "$WESTON_PID" 2>/dev/null ||
    skip "the compositor cannot run here: $(tail -n 3 "$WORK/weston.log" | tr '\n' ' ')"
  sleep 0.2
done
[ -S "$XDG_RUNTIME_DIR/$SOCKET" ] ||
  skip "the compositor did not open its socket in 30 s: $(tail -n 3 "$WORK/weston.log" | tr '\n' ' ')"

# Nothing to fall back to: no X display, and the suite's offscreen platform replaced. The headless
# compositor has no seat (no keyboard, no pointer), which Qt's Wayland text input takes for granted:
# it crashes drawing a text cursor there (Qt 6.4). A desktop always has one; here the compose input
# method stands in.
export WAYLAND_DISPLAY=$SOCKET QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose
unset DISPLAY
dbus-run-session -- "$PYTHON" -B "$HERE/check_wayland.py" "$BIN_DIR" "$WORK"
