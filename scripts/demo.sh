#!/usr/bin/env bash
# The demo: starts the gateway simulator and Zovrik on a hive of its own whose proxy setting leads
# to the simulator, so the operators' pages and captcha pictures show up with nothing else set up.
# The user's own hive is never touched. The simulator stops when Zovrik ends.
#
# Environment: BUILD_DIR (default build/), ZOVRIK_DEMO_DIR (default $BUILD_DIR/demo) for the demo
# hive and the simulator's port file.
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}
DEMO_DIR=${ZOVRIK_DEMO_DIR:-$BUILD_DIR/demo}
SIMULATOR=$BUILD_DIR/bin/zovrik-gatesim
REGEDIT=$BUILD_DIR/bin/zovrik-regedit
PROGRAM=$BUILD_DIR/bin/zovrik

for binary in "$SIMULATOR" "$REGEDIT" "$PROGRAM"; do
  if [ ! -x "$binary" ]; then
    echo "demo: $binary is missing; build first (./run.sh --demo does)." >&2
    exit 1
  fi
done
mkdir -p "$DEMO_DIR"
rm -f "$DEMO_DIR/gatesim.port"

SIMULATOR_PID=
PROGRAM_PID=
stop_all() {
  [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
  [ -n "$SIMULATOR_PID" ] && kill "$SIMULATOR_PID" 2>/dev/null
  wait 2>/dev/null
  rm -f "$DEMO_DIR/gatesim.port"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulator's first line names the port it got.
exec {from_simulator}< <(exec "$SIMULATOR" --port 0)
SIMULATOR_PID=$!
port_line=
if ! read -r -t 30 -u "$from_simulator" port_line || ! [[ $port_line =~ port\ ([0-9]+)$ ]]; then
  echo "demo: the gateway simulator did not start${port_line:+: $port_line}" >&2
  exit 1
fi
PORT=${BASH_REMATCH[1]}

# The demo hive's proxy values, merged like any exchange file; the rest of the hive (an address
# book made during a demo) stays from one demo to the next.
cat > "$DEMO_DIR/proxy.reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK]
"proxyaddr"="127.0.0.1"
"proxyport"="$PORT"
"proxyuser"=""
"proxypass"=""
"EnableProxy"=dword:00000001
"ProxyAuth"=dword:00000000

EOF
export ZOVRIK_HIVE=$DEMO_DIR/hive.sqlite
"$REGEDIT" -s "$DEMO_DIR/proxy.reg"

echo "$PORT" > "$DEMO_DIR/gatesim.port"
echo "Zovrik demo: the gateway simulator answers on 127.0.0.1:$PORT;"
echo "  its record and switches: http://127.0.0.1:$PORT/control/state (help: http://127.0.0.1:$PORT/)"
echo "  demo hive: $ZOVRIK_HIVE"

# Chromium refuses to start as root without this; a normal user keeps the sandbox.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$PROGRAM" &
PROGRAM_PID=$!
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=
exit "$status"
