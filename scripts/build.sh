#!/usr/bin/env bash
# Configures build/ (product, tests, benchmarks) and builds the targets named, or everything when none is named.
#   build.sh                       everything
#   build.sh zelmora-a zelkit      the program and its plug-in only
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build build --parallel "$(nproc)" "${targets[@]}"
