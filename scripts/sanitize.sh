#!/usr/bin/env bash
# The test suite under the sanitizers: every test under AddressSanitizer and
# UndefinedBehaviorSanitizer; the threaded parts (search worker, discovery
# manager, save worker, their lab tests) under ThreadSanitizer.
# Usage: scripts/sanitize.sh [address|thread|all]
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}

scripts/setup.sh
if [[ $which == all || $which == address ]]; then
    cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON \
        -DZV_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fno-sanitize-recover=undefined
    ninja -C build-asan
    # Qt and fontconfig keep caches for the life of the process; leaks are
    # looked for in the core tests, where nothing of theirs is loaded.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure \
        -j "$(nproc)" -E '^(wizard|pages|lab\.pages)\.|^lab\.(demo|atspi)$'
fi
if [[ $which == all || $which == thread ]]; then
    cmake -G Ninja -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON \
        -DZV_SANITIZE=thread
    ninja -C build-tsan
    # Qt is not built with the thread sanitizer, so the GUI tests (the
    # demo's pass and the screen-reader walk among them) stay out.
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure \
        -j "$(nproc)" -E '^(wizard|pages|lab\.pages)\.|^lab\.(demo|atspi)$'
fi
