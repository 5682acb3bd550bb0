#!/usr/bin/env bash
# The demo's pass without a display, end to end, as scripts/demo.sh runs it
# (with its short timings): both devices saved and found again by MAC at
# their new addresses, the posted script and RCI requests in the simulator's
# journal, a picture of every page, and nothing of the lab left running.
# Usage: demo-test.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
src=$1
build=$2
zvlab="$build/tests/lab/zvlab"

if ! why=$("$zvlab" --check 2>&1); then
    echo "the lab cannot be made here: $why" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd "$src" || exit 1
env -u DISPLAY -u WAYLAND_DISPLAY "$zvlab" --sim tests/lab/demo-devices.json -- \
    bash tests/lab/demo-run.sh "$build" --fast >"$out" 2>&1
status=$?
cat "$out"

failed=0
fail() {
    echo "demo-test: $*" >&2
    failed=1
}
says() {
    grep -qF -- "$1" "$out" || fail "the demo does not say: $1"
}
[ "$status" -eq 0 ] || fail "the demo ended with exit status $status"

# The listing says what the support states mean.
says "2 update firmware"
says '7 legacy device                             "Legacy Device - Update FW"'
# The command-line model: back at its new address, its script in the journal.
says "Searched by MAC after the save: 02:00:00:11:22:33 (Termora KX 8) answers at 10.1.0.120."
says "POST /UE/ExecCmd -> 200: set config ip=10.1.0.120"
says "POST /UE/ExecCmd -> 200: set port range=1 auto=on uid=1 group=none dport=4001 dest=10.1.0.200 autoservice=raw"
says "POST /UE/ExecCmd -> 200: set udpdest port=2 range=2 ipaddr=10.1.0.202 ipport=5001 description=\"backup\""
# The RCI model likewise, its requests to /UE/rci.
says "Searched by MAC after the save: 02:00:00:11:22:34 (Zuvo Linkra BX) answers at 10.1.0.121."
grep -q "POST /UE/rci -> 200: .*<ip>10.1.0.121</ip>" "$out" || fail "no RCI request with the new address"

# Every picture it names is there, the saved pages among them.
pictures=$(sed -n '/^Pictures of every page/,$p' "$out" | grep '\.png$' | sed 's/^ *//')
[ -n "$pictures" ] || fail "the demo names no pictures"
while read -r picture; do
    [ -z "$picture" ] && continue
    head -c 8 "$picture" 2>/dev/null | grep -q PNG || fail "not a picture: $picture"
done <<<"$pictures"
grep -q -- '-saved\.png$' <<<"$pictures" || fail "no picture of the saved page"
grep -q -- '-rci-saved\.png$' <<<"$pictures" || fail "no picture of the RCI model's saved page"

# The lab's simulator is gone with the lab.
sim=$(sed -n 's/^zvlab: sim 0 (pid \([0-9]*\)).*/\1/p' "$out")
[ -n "$sim" ] || fail "zvlab named no simulator"
if [ -n "$sim" ] && kill -0 "$sim" 2>/dev/null; then
    fail "the simulator (pid $sim) still runs"
fi
exit "$failed"
