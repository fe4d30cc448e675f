#!/usr/bin/env bash
# Installs what Zovrik needs from Debian 12, then configures and builds it (incrementally).
# Sourced by run.sh, test.sh and the scripts; BUILD_DIR names the build folder, CMAKE_ARGS adds
# to its first configuration. With SKIP_BUILD set it only installs (scripts/bench.sh builds its
# own way). With ZOVRIK_TEST_TOOLS set it installs what the tests use besides (test.sh sets it).
set -euo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT_DIR/build}

# What building and running Zovrik takes.
PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  qt6-webengine-dev libqt6webenginecore6-bin
  libsqlite3-dev libcpp-httplib-dev
  qtkeychain-qt6-dev libsecret-1-0
  fonts-liberation dpkg-dev
)
# What the tests use besides: a keyring, virtual displays, the package checks, the fuzzers'
# compiler, the accessibility bus, and a Wayland compositor that runs headless with Qt's Wayland
# platform and ImageMagick to read its screenshots.
TEST_PACKAGES=(
  gnome-keyring dbus xvfb xauth xdotool curl jq procps
  desktop-file-utils appstream lintian
  clang libclang-rt-14-dev
  at-spi2-core python3-pyatspi xclip
  weston qt6-wayland imagemagick
)
[ -n "${ZOVRIK_TEST_TOOLS:-}" ] && PACKAGES+=("${TEST_PACKAGES[@]}")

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
