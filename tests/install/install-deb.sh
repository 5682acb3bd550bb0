#!/usr/bin/env bash
# Builds the Debian packages from this build with CPack, checks their control
# fields and lintian, extracts them into a scratch root (dpkg-deb -x) and
# runs the checks of check-tree.sh there, and those of check-depends.sh on
# what the wizard loads.
# Usage: install-deb.sh BUILD-DIR LIBDIR
set -euo pipefail
build=$1
libdir=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/zv-install-deb.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
bash "$here/check-debs.sh" "$scratch/pkg" "$scratch/root"
bash "$here/check-tree.sh" "$scratch/root" /usr "$libdir" --packaged
bash "$here/check-depends.sh" "$(ls "$scratch"/pkg/zuvo-setup-wizard_*.deb)" "$scratch/root" /usr "$libdir"
