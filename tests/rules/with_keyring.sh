#!/usr/bin/env bash
# Runs a test in a session bus of its own with an unlocked keyring in a throwaway home, so the
# secret store is real and nobody's own keyring is touched.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 77; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# A throwaway password creates and unlocks the login keyring.
dbus-run-session -- bash -c \
  'printf zovrik | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' _ "$@"
