#!/usr/bin/env bash
# The demo: builds the wizard and the lab, starts a private network lab that
# plays simulated devices of several families, lists what answers (with the
# support state the wizard gives each of them) and opens the wizard inside
# the lab, so that a device can be configured and saved end to end. Without
# a display the demo goes through the wizard itself, offscreen, saves two
# devices and leaves a picture of every page in build/demo-pictures/.
# Nothing of it reaches the machine's own network.
# Usage: scripts/demo.sh [--fast]   (--fast: short searches and pauses)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
lab="$build/tests/lab"

scripts/setup.sh
cmake -G Ninja -S . -B "$build"
ninja -C "$build" zvlab zvdemo-devices zvdemo-wizard zvdevsim zvcfgwiz nvdxfind

run=("$lab/zvlab" --sim tests/lab/demo-devices.json -- bash tests/lab/demo-run.sh "$build" "$@")

# A normal user makes the lab in a user namespace of its own; where the
# machine forbids that, only this step needs root.
if ! why=$("$lab/zvlab" --check 2>&1); then
    echo "$why" >&2
    if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then
        echo "demo: this machine lets only root make the private network; running that step with sudo." >&2
        exec sudo -- "${run[@]}"
    fi
    echo "demo: cannot make the private network; run as root:" >&2
    echo "  ${run[*]}" >&2
    exit 1
fi

exec "${run[@]}"
