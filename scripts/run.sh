#!/usr/bin/env bash
# Installs what is missing, builds the program and its plug-in (not the tests), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh zelmora-a zelkit
if [ ! -x build/app/zelmora-a ]; then
  echo "The program was not built: see the messages above." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display here: start it as 'xvfb-run -a bash scripts/run.sh'," >&2
  echo "or as 'QT_QPA_PLATFORM=offscreen bash scripts/run.sh' (no window is shown)." >&2
  exit 1
fi
exec build/app/zelmora-a "$@"
