#!/usr/bin/env bash
# The package as a user meets it: build it, validate its desktop entry and metadata, let lintian
# look at it, unpack it into a folder of its own and start the unpacked Zovrik there as an
# ordinary user, with the browser engine's sandbox on, under a virtual display (as_user.sh).
#
# Usage: check_package.sh SOURCE_DIR BUILD_DIR. Exit 77 (skipped) when a tool is missing or no
# unprivileged user can be had.
set -euo pipefail
SOURCE_DIR=$1
BUILD_DIR=$2
CHECK_USER=zovrik-check

skip() { echo "skipped: $*"; exit 77; }
for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian Xvfb xdotool curl jq; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
fail() { echo "FAIL: $*" >&2; exit 1; }

WORK=$(mktemp -d)
SIMULATOR_PID=
finish() {
  if [ -n "$SIMULATOR_PID" ]; then
    kill "$SIMULATOR_PID" 2>/dev/null || true
    wait "$SIMULATOR_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap finish EXIT
# The user of the check must reach its files.
chmod 755 "$WORK"

# The package, with the usual modes whatever the umask of the caller.
(umask 022 && cd "$BUILD_DIR" && cpack -G DEB -B "$WORK/package" >"$WORK/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$WORK/cpack.log")"
DEB=$(echo "$WORK"/package/zovrik_*.deb)
[ -f "$DEB" ] || fail "no package was made: $(cat "$WORK/cpack.log")"
echo "package: $(basename "$DEB")"
depends=$(dpkg-deb -f "$DEB" Depends)
for needed in libqt6webenginecore6-bin qt6-qpa-plugins libqt6svg6 fonts-liberation xdg-utils \
  libqt6webenginewidgets6; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
echo "Depends: $depends"

dpkg-deb -x "$DEB" "$WORK/root"
ROOT=$WORK/root
desktop-file-validate "$ROOT/usr/share/applications/ru.orvanta.Zovrik.desktop" ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/ru.orvanta.Zovrik.metainfo.xml" ||
  fail "the AppStream metadata is not valid"
# lintian's errors fail the check; its warnings are shown.
lintian --tag-display-limit 0 "$DEB" >"$WORK/lintian.log" 2>&1 || true
grep -v 'root privileges' "$WORK/lintian.log" || true
! grep -q '^E: ' "$WORK/lintian.log" || fail "lintian reports errors"

# Someone who is not root: the caller, or a user made for the check.
runner=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$CHECK_USER" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$CHECK_USER" 2>"$WORK/useradd.log" ||
      skip "no unprivileged user to run as: useradd $CHECK_USER failed: $(cat "$WORK/useradd.log")"
  fi
  command -v runuser >/dev/null || skip "runuser is not installed to start Zovrik as $CHECK_USER"
  runner=(runuser -u "$CHECK_USER" --)
  RUN_AS=$CHECK_USER
else
  RUN_AS=$(id -un)
fi
mkdir -p "$WORK/user"
cp "$(dirname "$0")/as_user.sh" "$WORK/as_user.sh"
[ "$(id -u)" -ne 0 ] || chown "$CHECK_USER" "$WORK/user"

# The unpacked simulator stands in for the gateways and the home site.
exec {from_simulator}< <(exec "$ROOT/usr/bin/zovrik-gatesim" --port 0)
SIMULATOR_PID=$!
port_line=
read -r -t 30 -u "$from_simulator" port_line && [[ $port_line =~ port\ ([0-9]+)$ ]] ||
  fail "the unpacked simulator did not start: $port_line"
PORT=${BASH_REMATCH[1]}

# A clean environment: nothing of the suite's (the offscreen platform, the sandbox switch for
# root) reaches the user's Zovrik.
echo "starting the unpacked Zovrik as $RUN_AS"
"${runner[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/user/home" LANG=C.UTF-8 \
  bash "$WORK/as_user.sh" "$ROOT" "$PORT" "$WORK/user"
