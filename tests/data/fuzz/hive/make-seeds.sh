#!/usr/bin/env bash
# Writes the hive seeds that are real hives, with zovrik-regedit of a build: a hive holding the
# book of ../../book/export.zvrk, and the same hive cut off halfway. Run it from this folder:
#   ./make-seeds.sh ../../../../build/bin/zovrik-regedit
set -euo pipefail
regedit=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ZOVRIK_HIVE=$work/hive.sqlite "$regedit" -s ../../book/export.zvrk
cp "$work/hive.sqlite" book-hive
head -c "$(($(stat -c %s book-hive) / 2))" book-hive > book-hive-truncated
