#!/usr/bin/env bash
# Fuzzes every reader of outside input for SECONDS each (default 60): installs what is missing,
# builds the fuzz targets with clang in build-fuzz/ and runs them one after the other from their
# seeds, keeping what each finds in build-fuzz/corpus/NAME for the next run. An input that
# crashes a target, times out or breaks a promise is left in build-fuzz/findings/NAME/; make it a
# case of the ordinary suite and fix it.
#
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
ROOT_DIR=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-60}
[[ $SECONDS_EACH =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2; }
ZOVRIK_TEST_TOOLS=1 SKIP_BUILD=1 source "$ROOT_DIR/scripts/setup.sh"
build_fuzz_targets
FUZZ_DIR=$BUILD_DIR-fuzz

data=$ROOT_DIR/tests/data
declare -A seeds=(
  [regfile]=$data/fuzz/regfile,$data/regfile,$data/book
  [bookimport]=$data/fuzz/bookimport,$data/book
  [classify]=$data/fuzz/classify
  [normalize]=$data/fuzz/normalize
  [proxyport]=$data/fuzz/proxyport
  [hive]=$data/fuzz/hive
)
failed=0
printf '%-11s %12s %8s  %s\n' target inputs corpus outcome
for name in regfile bookimport classify normalize proxyport hive; do
  findings=$FUZZ_DIR/findings/$name
  mkdir -p "$findings"
  log=$FUZZ_DIR/fuzz-$name.log
  outcome=clean
  (cd "$findings" && bash "$ROOT_DIR/tests/fuzz/run_fuzzer.sh" "$FUZZ_DIR/tests/fuzz/fuzz_$name" \
    "${seeds[$name]}" "seconds=$SECONDS_EACH" "$FUZZ_DIR/corpus/$name") >"$log" 2>&1 ||
    { outcome="FOUND: $(ls -t "$findings" | head -n 1) (see $log)"; failed=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-11s %12s %8s  %s\n' "$name" "${runs:-?}" "$(ls "$FUZZ_DIR/corpus/$name" | wc -l)" "$outcome"
done
exit "$failed"
