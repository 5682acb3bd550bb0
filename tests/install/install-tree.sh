#!/usr/bin/env bash
# cmake --install into a scratch DESTDIR with a prefix of its own, then the
# checks of check-tree.sh on what landed there.
# Usage: install-tree.sh BUILD-DIR LIBDIR
set -euo pipefail
build=$1
libdir=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/zv-install-tree.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

prefix=/opt/zuvo
DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
bash "$here/check-tree.sh" "$scratch/root" "$prefix" "$libdir"
