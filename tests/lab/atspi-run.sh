#!/usr/bin/env bash
# Runs inside the lab: an Xvfb display and a private session bus with the
# accessibility bus on it, then the AT-SPI walk over the real wizard.
# Usage: atspi-run.sh BUILD-DIR
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
if ! [ -s "$tmp/display" ]; then
    echo "atspi-run: Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY
# Nothing of the user's own settings or session reaches the run.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export ZV_SINGLE_INSTANCE_NAME="zvcfgwiz-atspi-$$"
export NO_AT_BRIDGE=0 GTK_A11Y=atspi
# Not exec'd: the display must go when the walk ends, or it keeps the
# test's output open.
# The walk keeps its own time (it fails with what it saw); this is the last
# resort should it hang in a call, still well inside the test's limit.
timeout -k 5 150 dbus-run-session -- /usr/bin/python3 "$here/atspi_walk.py" \
    "$build/wizard/zvcfgwiz"
status=$?
[ "$status" = 124 ] && echo "atspi-run: the walk did not end within 150 s" >&2
exit "$status"
