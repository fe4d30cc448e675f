#!/usr/bin/env bash
# Run by check_package.sh as an unprivileged user in a clean environment: starts the unpacked
# Zovrik on a fresh settings file whose proxy is the simulator, under a virtual display with the
# engine's sandbox on, and checks what a user would get.
#
# Usage: as_user.sh ROOT PORT WORK: the unpacked package, the simulator's port, a folder of the
# user's own.
set -euo pipefail
ROOT=$1
PORT=$2
WORK=$3

trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
PROGRAM_PID=
XVFB_PID=
finish() {
  local pid
  for pid in $PROGRAM_PID $XVFB_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- Zovrik's output:" >&2
  cat "$WORK/zovrik.log" >&2 || true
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
state() { curl -sf --noproxy '*' --max-time 5 "http://127.0.0.1:$PORT/control/state"; }

[ "$(id -u)" -ne 0 ] || fail "as_user.sh runs as root"
[ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ] || fail "the engine's sandbox is switched off"
mkdir -p "$HOME"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
poll 30 test -s "$WORK/display" || fail "the virtual display did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(cat "$WORK/display")

# The settings file at its usual place in the user's home, with the simulator as the proxy.
cat >"$WORK/proxy.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK]
"proxyaddr"="127.0.0.1"
"proxyport"="$PORT"
"EnableProxy"=dword:00000001
"ProxyAuth"=dword:00000000

REG
"$ROOT/usr/bin/zovrik-regedit" -s "$WORK/proxy.reg"
HIVE_DIR=$HOME/.config/Orvanta/ZVRK

"$ROOT/usr/bin/zovrik" >"$WORK/zovrik.log" 2>&1 &
PROGRAM_PID=$!

WINDOW=
find_window() {
  WINDOW=$(xdotool search --onlyvisible --name '^Zovrik 1\.4$' 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ]
}
poll 60 find_window || fail "the main window did not appear"

# The home site's four pages, asked for at start through the proxy.
home_pages_asked() {
  state | jq -e '[.requests[].url] as $u
      | (["/zvrk/rbtxt.html", "/zvrk/stat/index.html", "/zvrk/update.html"]
         | all(. as $p | $u | any(endswith($p))))
        and ($u | any(test("/zvrk/rb[1-4]\\.html$")))' >/dev/null
}
poll 60 home_pages_asked || fail "the home site's pages were not all asked for: $(state | jq -c '[.requests[].url]')"
echo "the home site's banner, text banner, counter and update pages were served"

# A gateway page and its captcha: "1. МТС" with the keyboard, then on to the next field.
xdotool windowfocus --sync "$WINDOW"
xdotool key --delay 100 Down Tab
mts_captcha_issued() {
  state | jq -e '.gateways.mts as $g | ($g.pageSessions | length) > 0
      and any($g.codes[]; .session == $g.pageSessions[-1])' >/dev/null
}
poll 60 mts_captcha_issued || fail "no MTS page with its captcha: $(state | jq -c '.gateways.mts')"
echo "the MTS page and its captcha were served"

# The engine's sandbox: no helper process was told to do without it, and the page renderers
# (forked from the engine's zygote, whose command line they keep) run in a user namespace of
# their own under a seccomp filter (mode 2).
helpers=$(pgrep -u "$(id -u)" -f QtWebEngineProcess || true)
[ -n "$helpers" ] || fail "no helper process of the browser engine runs"
own_namespace=$(readlink /proc/$$/ns/user)
sandboxed=0
for pid in $helpers; do
  args=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
  [[ $args != *--no-sandbox* ]] || fail "a helper process runs without the sandbox: $args"
  if grep -q '^Seccomp:[[:space:]]*2' "/proc/$pid/status" &&
     [ "$(readlink "/proc/$pid/ns/user")" != "$own_namespace" ]; then
    sandboxed=$((sandboxed + 1))
  fi
done
[ "$sandboxed" -gt 0 ] || fail "no helper process of the engine runs inside its sandbox"
echo "the engine's sandbox is on: $sandboxed helper processes inside it"

# The settings file is the user's alone.
mode() { stat -c %a "$1"; }
[ "$(mode "$HIVE_DIR")" = 700 ] || fail "the settings folder is $(mode "$HIVE_DIR"), not 700"
for file in "$HIVE_DIR"/hive.sqlite*; do
  [ "$(mode "$file")" = 600 ] || fail "$(basename "$file") is $(mode "$file"), not 600"
done
echo "settings: $(cd "$HIVE_DIR" && stat -c '%a %n' . hive.sqlite* | tr '\n' ' ')"

kill "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
PROGRAM_PID=
echo "Zovrik ended"
