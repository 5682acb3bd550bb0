#!/usr/bin/env bash
# Runs inside the lab that scripts/demo.sh made: lists the simulated devices,
# saves a sample configuration to one of them with the wizard's own save
# workflow, and lists them again to show where it went.
set -euo pipefail
build=$1
shift
"$build/tests/zvdemo-devices" "$@"
echo
"$build/tests/zvdemo-save" 00:40:9D:11:22:33 10.1.0.60
echo
"$build/tests/zvdemo-devices" --search-ms 4000
echo
# The wizard itself, in the same lab: opening a browser or telnet only shows
# what would be opened, since those would run outside the lab.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Opening the Zuvo Device Setup Wizard; close it to end the demo."
    "$build/wizard/zvcfgwiz" || true
else
    shots="$build/tests/wizard/screenshots"
    echo "No display here, so the wizard cannot open; drawing its windows offscreen instead."
    QT_QPA_PLATFORM=offscreen "$build/tests/wizard/wizard_screenshot_tests" >/dev/null
    echo "Pictures of the wizard: $shots"
fi
