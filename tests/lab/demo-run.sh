#!/usr/bin/env bash
# Runs inside the lab that scripts/demo.sh made: lists the simulated devices,
# then opens the wizard against them. Opening a browser or telnet only shows
# what would be opened, since those would run outside the lab.
set -euo pipefail
build=$1
shift
"$build/tests/zvdemo-devices" "$@"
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
    shots="$build/tests/wizard/screenshots"
    echo "No display here, so the wizard cannot open; drawing its windows offscreen instead."
    QT_QPA_PLATFORM=offscreen "$build/tests/wizard/wizard_screenshot_tests" >/dev/null
    echo "Pictures of the wizard: $shots"
fi
