#!/bin/sh
# Runs a command inside a private session bus that has a Secret Service (gnome-keyring) with an unlocked,
# empty keyring in a temporary home, so the user's own keyring is never touched.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  printf zeltest | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  "$@"' sh "$@"
