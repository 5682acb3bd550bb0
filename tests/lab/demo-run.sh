#!/usr/bin/env bash
# Runs inside the lab that scripts/demo.sh made: lists the simulated devices,
# then opens the wizard against them. Without a display, the demo drives the
# wizard itself, offscreen: a pass that configures and saves a command-line
# model and an RCI model, told step by step, with a picture of every page.
# Opening a browser or telnet only shows what would be opened, since those
# would run outside the lab.
# Usage: demo-run.sh BUILD-DIR [--fast]   (--fast: short searches and pauses)
set -euo pipefail
build=$1
shift
search=()
pass=()
for arg in "$@"; do
    case $arg in
        --fast)
            # The lab's devices answer at once; the pauses are for real ones.
            search=(--search-ms 1500)
            pass=(--fast)
            ;;
        *)
            echo "usage: $0 BUILD-DIR [--fast]" >&2
            exit 2
            ;;
    esac
done

"$build/tests/zvdemo-devices" "${search[@]}"
echo
if [ -x "$build/tools/nvdxfind" ]; then
    echo "The same network as nvdxfind, the terminal tool, sees it (nvdxfind --json for scripts):"
    "$build/tools/nvdxfind" --quiet 1500 || true
    echo
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Opening the Zuvo Device Setup Wizard; close it to end the demo."
    "$build/wizard/zvcfgwiz" || true
else
    echo "No display here, so the demo works the wizard itself, offscreen: its real pages,"
    echo "clicked and typed into as a user would, against the lab's devices."
    echo
    QT_QPA_PLATFORM=offscreen "$build/tests/lab/zvdemo-wizard" "${pass[@]}" \
        --shots "$build/demo-pictures"
fi
