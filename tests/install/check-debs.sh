#!/usr/bin/env bash
# Checks the Debian packages CPack made: names, control fields, lintian (no
# errors), then extracts them into ROOT with dpkg-deb -x.
# Usage: check-debs.sh PACKAGE-DIR ROOT
set -euo pipefail
dir=$1
root=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

wizard=$(ls "$dir"/zuvo-setup-wizard_*.deb)
library=$(ls "$dir"/libnvdx1_*.deb)
devel=$(ls "$dir"/libnvdx-dev_*.deb)
[ "$(ls "$dir"/*.deb | wc -l)" = 3 ] || fail "want three packages: $(ls "$dir"/*.deb)"
version=$(dpkg-deb -f "$wizard" Version)
for deb in "$wizard" "$library" "$devel"; do
    name=$(dpkg-deb -f "$deb" Package)
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: version differs from $version"
    for field in Maintainer Section Priority Description; do
        [ -n "$(dpkg-deb -f "$deb" $field)" ] || fail "$name: no $field"
    done
    # A description whose first line is repeated, or a lone synopsis, is
    # what CPack makes when its variables are wrong.
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "$name: no long description"
done
depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
depends "$devel" | grep -qx "libnvdx1 (= $version)" || fail "libnvdx-dev must depend on libnvdx1 (= $version)"
depends "$library" | grep -q '^libc6 ' || fail "libnvdx1 has no shlibs dependencies: $(depends "$library")"
depends "$wizard" | grep -q '^libqt6widgets6 ' || fail "zuvo-setup-wizard has no shlibs dependencies: $(depends "$wizard")"
# The SVG image plugin is loaded, never linked: it must be named.
depends "$wizard" | grep -q '^libqt6svg6\( \|$\)' || fail "zuvo-setup-wizard must depend on libqt6svg6: $(depends "$wizard")"
if dpkg-deb -c "$wizard" | grep '/usr/bin/nvdxfind$' > /dev/null; then
    depends "$wizard" | grep -qx "libnvdx1 (= $version)" || fail "nvdxfind needs libnvdx1 (= $version)"
fi
# Programs built on libnvdx.so.1 get their dependency from this, and
# ldconfig runs through the trigger.
dpkg-deb --info "$library" shlibs | grep -qx "libnvdx 1 libnvdx1 (>= $version)" || fail "libnvdx1: shlibs"
dpkg-deb --info "$library" triggers | grep -qx 'activate-noawait ldconfig' || fail "libnvdx1: ldconfig trigger"

lintian_rc=0
lintian --fail-on error "$wizard" "$library" "$devel" > "$root.lintian" 2>&1 || lintian_rc=$?
grep -v 'running with root privileges' "$root.lintian" || true
[ "$lintian_rc" = 0 ] || fail "lintian reports errors (exit $lintian_rc)"
rm -f "$root.lintian"

mkdir -p "$root"
for deb in "$wizard" "$library" "$devel"; do
    dpkg-deb -x "$deb" "$root"
done
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "packages $version: control fields and lintian ok"
