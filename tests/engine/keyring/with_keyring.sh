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
  # The daemon takes its bus name after it has forked: wait for it (at most 10 s).
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -ge 100 ] && { echo "no Secret Service on the private bus" >&2; exit 1; }
    sleep 0.1
  done
  "$@"' sh "$@"
