#!/usr/bin/env bash
# Builds the Debian package of Zovrik (installing what the build needs, as ./test.sh does) and
# prints its path: build/zovrik_<version>_<architecture>.deb. Install it with
#   sudo apt-get install ./build/zovrik_*.deb
# Environment: BUILD_DIR (default build/), PACKAGE_DIR for the package (default BUILD_DIR).
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT_DIR/scripts/setup.sh"
PACKAGE_DIR=${PACKAGE_DIR:-$BUILD_DIR}
# Staging and the package with the usual modes, whatever the caller's umask.
umask 022
cd "$BUILD_DIR"
cpack -G DEB -B "$PACKAGE_DIR" >"$PACKAGE_DIR/cpack.log" 2>&1 || { cat "$PACKAGE_DIR/cpack.log" >&2; exit 1; }
rm -rf "$PACKAGE_DIR/_CPack_Packages"
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$PACKAGE_DIR/cpack.log"
