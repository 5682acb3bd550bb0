#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [build-dir] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true

scripts/setup.sh
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON "$@"
ninja -C "$build"
# Lab tests build their own private namespaces, so they may run side by side.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
