#!/usr/bin/env bash
# Runs the README's command blocks (```sh) as a reader would: from the root of a checkout with its
# build, on a new account's home, each block in a shell of its own that stops at the first
# failing command. Blocks whose first line says they install Debian packages, need a display or
# need the internet are passed over, as this machine may have none of them. Fails naming every
# block that failed, with its output.
#
# Usage: check_readme.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
SOURCE_DIR=$1
BUILD_DIR=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for entry in "$SOURCE_DIR"/*; do
  ln -s "$entry" "$scratch/"
done
rm -f "$scratch/build"
ln -s "$BUILD_DIR" "$scratch/build"
export HOME=$scratch/home
mkdir -p "$HOME"
unset ZOVRIK_HIVE ZOVRIK_PROXY_PASSWORD

# Block N of the README into $scratch/blocks/N.sh.
mkdir "$scratch/blocks"
awk -v dir="$scratch/blocks" '
  /^```sh$/ { inside = 1; n++; next }
  /^```$/ && inside { inside = 0; next }
  inside { print > (dir "/" n ".sh") }
' "$SOURCE_DIR/README.md"

cd "$scratch"
failed=0
ran=0
for block in $(ls blocks | sort -n); do
  file=blocks/$block
  first=$(head -n 1 "$file")
  case $first in
    *"installs Debian packages"* | *"needs a display"* | *"needs the internet"*)
      echo "block $block passed over: ${first#\# }"
      continue ;;
  esac
  # A session of its own, so that whatever the block leaves running ends with it.
  setsid timeout 300 bash -e "$file" >"$scratch/output" 2>&1 &
  leader=$!
  wait "$leader"
  status=$?
  kill -- -"$leader" 2>/dev/null
  ran=$((ran + 1))
  if [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    echo "block $block failed with status $status:"
    sed 's/^/    /' "$file"
    echo "  its output:"
    sed 's/^/    /' "$scratch/output"
  else
    echo "block $block ran: $(grep -cv '^\s*\(#\|$\)' "$file") commands"
  fi
done
echo "$((ran - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
