#!/usr/bin/env bash
# Builds the Debian packages in one go: zuvo-setup-wizard (zvcfgwiz,
# zvrunwiz, nvdxfind), libnvdx1 and libnvdx-dev, with Debian's hardening
# flags, for the prefix /usr. Then lintian, and the checks of the installed
# tree on the packages extracted into a scratch root.
# Usage: scripts/package.sh [build-dir]   (default build-package)
# The packages land in <build-dir>/packages/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-package}

scripts/setup.sh
# What dpkg-buildpackage would set; CMake reads no CPPFLAGS, so they go with
# the compiler flags. Only a new build directory takes them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -G Ninja -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DZV_TESTS=OFF
ninja -C "$build"

out=$build/packages
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$build/cpack.log" 2>&1 ||
    { cat "$build/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"

scratch=$(mktemp -d /tmp/zv-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
bash tests/install/check-debs.sh "$out" "$scratch/root"
bash tests/install/check-tree.sh "$scratch/root" /usr "$libdir" --packaged

echo
echo "Packages:"
ls -1 "$out"/*.deb
echo "Install with: sudo apt install$(for deb in "$out"/*.deb; do printf ' %s' "$(realpath "$deb")"; done)"
