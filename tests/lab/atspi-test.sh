#!/usr/bin/env bash
# The wizard as a screen reader meets it: the AT-SPI walk (atspi_walk.py)
# over the real wizard on an Xvfb display and a private session bus, inside
# the lab with the demo's devices.
# Usage: atspi-test.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
src=$1
build=$2
zvlab="$build/tests/lab/zvlab"

cannot() {
    echo "atspi-test: $*" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
}
why=$("$zvlab" --check 2>&1) || cannot "the lab cannot be made here: $why"
for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null || cannot "$tool is missing (scripts/setup.sh installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    cannot "python3-pyatspi is missing (scripts/setup.sh installs it)"

cd "$src" || exit 1
"$zvlab" --sim tests/lab/demo-devices.json -- bash tests/lab/atspi-run.sh "$build"
