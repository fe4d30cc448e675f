#!/usr/bin/env bash
# Installs what Zovrik needs from Debian 12, then configures and builds it (incrementally).
# Sourced by run.sh and test.sh; BUILD_DIR names the build folder, CMAKE_ARGS adds to its first
# configuration. With SKIP_BUILD set it only installs (scripts/bench.sh builds its own way).
# EXTRA_PACKAGES names what a caller alone needs besides (./test.sh: its checks' tools).
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  qt6-webengine-dev libqt6webenginecore6-bin
  libsqlite3-dev libcpp-httplib-dev
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring dbus
  fonts-liberation xvfb xauth xdotool curl jq procps
  dpkg-dev desktop-file-utils appstream lintian
  clang libclang-rt-14-dev
  at-spi2-core python3-pyatspi xclip
)
# shellcheck disable=SC2206 # a list of names
PACKAGES+=(${EXTRA_PACKAGES:-})

missing_packages() {
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || echo "$pkg"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing Debian packages: $(echo $missing)"
  local runner=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      runner=(sudo)
    else
      echo "Zovrik needs these Debian packages, and neither root nor sudo is available to install them:" >&2
      echo "  $(echo $missing)" >&2
      exit 1
    fi
  fi
  if ! "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
     ! "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing; then
    echo "Could not install these Debian packages; install them and try again:" >&2
    echo "  $(echo $missing)" >&2
    exit 1
  fi
}

build() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    # shellcheck disable=SC2086 # CMAKE_ARGS holds several arguments
    cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
  fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# The fuzz targets, built with clang in a folder of their own beside BUILD_DIR.
build_fuzz_targets() {
  BUILD_DIR=$BUILD_DIR-fuzz CMAKE_ARGS="-DZOVRIK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++" build
}

install_packages
[ -n "${SKIP_BUILD:-}" ] || build
