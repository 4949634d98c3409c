#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/app/zelmora-a ]; then
  exec build/app/zelmora-a "$@"
fi
echo "Built the zelkit plug-in, its tests and benchmarks; the client program comes later."
