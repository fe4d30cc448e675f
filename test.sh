#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine, builds Zovrik and runs every test headless, the fuzz
# targets (built with clang in build-fuzz/) for a fixed number of inputs included.
# ./test.sh --sanitize runs the whole suite built with AddressSanitizer and UBSan instead, in
# build-sanitize/. Other arguments go to CTest.
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "$0")" && pwd)
SANITIZE=
if [ "${1:-}" = --sanitize ]; then
  SANITIZE=1
  shift
  export BUILD_DIR=$ROOT_DIR/build-sanitize CMAKE_ARGS=-DZOVRIK_SANITIZE=ON
fi
# Tools of the checks alone: a Wayland compositor that runs headless, Qt's Wayland platform, and
# ImageMagick to read the compositor's screenshots.
export EXTRA_PACKAGES="weston qt6-wayland imagemagick"
source "$ROOT_DIR/scripts/setup.sh"

if [ -n "$SANITIZE" ]; then
  # Stop at the first finding, with its stack; leaks of the libraries named in the
  # suppressions file are theirs to fix.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$ROOT_DIR/tests/sanitize/lsan.supp:print_suppressions=0
else
  build_fuzz_targets
fi
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
