#!/usr/bin/env bash
# The save of a static and of an unconfigured device over a lossy link, in
# the network lab: nftables in the simulated device's namespace drops UDP and
# TCP at random both ways. Each condition (kind of device, loss) runs RUNS
# saves in a lab of its own, all conditions side by side, and prints how many
# were saved, how many failed clearly and how many failed while the run said
# "saved" (judged against the simulator's journal and a last lookup), with
# the median time of a save. Goal: no failure reported as success anywhere,
# and at 5 % loss at least 49 of 50 saves saved.
# Usage: bench/loss.sh [runs (50)] [loss percentages (5 20)...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LOSS_BUILD_DIR:-build-bench}
runs=${1:-50}
shift || true
losses=("$@")
[ ${#losses[@]} -gt 0 ] || losses=(5 20)

scripts/setup.sh nftables
cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" zvdevsim loss_lab

out=$(mktemp -d /tmp/zv-loss.XXXXXX)
pids=()
for loss in "${losses[@]}"; do
    for kind in static unconfigured; do
        "$build/bench/loss_lab" "$kind" "$loss" "$runs" >"$out/$loss-$kind" 2>&1 &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for loss in "${losses[@]}"; do
    for kind in static unconfigured; do
        cat "$out/$loss-$kind"
    done
done
rm -rf "$out"
[ $status -eq 0 ] && echo "Goal met." || echo "Goal MISSED." >&2
exit $status
