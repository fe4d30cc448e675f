#!/usr/bin/env bash
# Runs one fuzz target from its seeds: "runs=N" for the suite's fixed number of inputs from a
# fixed seed, or "seconds=N" (scripts/fuzz.sh), keeping what it finds in CORPUS when given.
# A crash leaves its input in the working folder (crash-…) and fails the run.
#
# Usage: run_fuzzer.sh TARGET SEEDS runs=N|seconds=N [CORPUS], SEEDS a comma list of folders.
# Exit 77 when the target is not built.
set -euo pipefail
TARGET=$1
SEEDS=$2
AMOUNT=$3
CORPUS=${4:-}

if [ ! -x "$TARGET" ]; then
  echo "skipped: $TARGET is not built (./test.sh builds it with clang)"
  exit 77
fi
if [ -z "$CORPUS" ]; then
  CORPUS=$(mktemp -d)
  trap 'rm -rf "$CORPUS"' EXIT
fi
mkdir -p "$CORPUS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# New inputs go to CORPUS; the seeds stay as they are.
case $AMOUNT in
  runs=*) limits=(-runs="${AMOUNT#runs=}" -seed=1) ;;
  seconds=*) limits=(-max_total_time="${AMOUNT#seconds=}") ;;
  *) echo "run_fuzzer.sh: runs=N or seconds=N, not $AMOUNT" >&2; exit 2 ;;
esac
IFS=, read -r -a seed_folders <<<"$SEEDS"
exec "$TARGET" "${limits[@]}" -max_len=65536 -timeout=25 -print_final_stats=1 "$CORPUS" "${seed_folders[@]}"
