#!/usr/bin/env bash
# The benchmarks: builds them (optimised) and runs each; those that need
# simulated devices (bench_*_lab) make their own private network lab. Every
# figure is printed with the baseline measured in the same run and the ratio.
# Usage: scripts/bench.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}

scripts/setup.sh
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" zvdevsim zvcfgwiz $(cd bench && ls bench_*.cpp | sed 's/\.cpp$//')

status=0
for source in bench/bench_*.cpp; do
    name=$(basename "$source" .cpp)
    echo "== $name"
    QT_QPA_PLATFORM=offscreen "$build/bench/$name" || status=1
done
exit $status
