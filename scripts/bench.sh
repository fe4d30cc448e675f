#!/bin/bash
# Installs what is missing, builds the benchmark in its own build directory and runs it headless: prints the table and
# writes build-bench/bench-results.json. Extra arguments go to the benchmark (e.g. --runs 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ZOVRIK_TEST_TOOLS=1 SKIP_BUILD=1 source "$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DZOVRIK_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zovrik-bench
export QT_QPA_PLATFORM=offscreen
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$build/bench/zovrik-bench" --json "$build/bench-results.json" "$@"
