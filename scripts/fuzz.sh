#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs each one for FUZZ_SECONDS (default 60)
# on a scratch copy of its seed corpus. Fails when any target finds something.
#   scripts/fuzz.sh                 all targets
#   scripts/fuzz.sh nvdx_reply ...  only these
#   FUZZ_SECONDS=600 FUZZ_JOBS=4 scripts/fuzz.sh
# Reproduce a finding: build-fuzz/fuzz/fuzz_<name> <crash file>
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-$(nproc)}"  # targets fuzzed at the same time

# clang-14 and its runtime libraries (libFuzzer, ASan, UBSan) from Debian;
# llvm-14 brings llvm-symbolizer for readable stack traces.
"$root/scripts/setup.sh" clang libclang-rt-14-dev llvm-14

# The code under test is instrumented; only the targets link libFuzzer's main.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$build" -DZV_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
ninja -C "$build" fuzz_targets

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for dir in "$root"/fuzz/corpus/*/; do
        name="$(basename "$dir")"
        [ -x "$build/fuzz/fuzz_$name" ] && targets+=("$name")
    done
fi

scratch="$(mktemp -d /tmp/zv-fuzz.XXXXXX)"
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time; work in $scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
    local name="$1" work="$scratch/$1"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" >"$work/log" 2>&1; then
        echo "ok    $name ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs)"
    else
        echo "FOUND $name: $(ls "$work/artifacts" | tr '\n' ' ')- see $work/log"
        return 1
    fi
}

status=0
pids=()
names=()
for name in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/fuzz_$name" ]; then
        echo "no such target: $name" >&2
        status=1
        continue
    fi
    run_one "$name" &
    pids+=($!)
    names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
if [ $status -eq 0 ]; then
    echo "No findings."
    rm -rf "$scratch"
else
    echo "Findings above; crash inputs and logs stay in $scratch." >&2
fi
exit $status
