# Sourced first by the install checks: runs the calling script again in a
# network namespace of its own, so nothing the installed programs might do
# can reach the machine's network. Then a scratch folder and fail().
# Usage: . private-network.sh NAME "$@"
if [ -z "${ZV_CHECK_NETNS:-}" ]; then
    if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
    shift
    exec "${ns[@]}" env ZV_CHECK_NETNS=1 bash "$0" "$@"
fi
work=$(mktemp -d "/tmp/zv-$1.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
