#!/usr/bin/env bash
# Checks an installed tree from outside the build: what is there (and that
# nothing else is), the programs' command lines, the wizard up to its welcome
# page and the launcher starting the installed wizard, its pictures,
# pkg-config, and a C program and a CMake project built against the installed
# library.
# Usage: check-tree.sh ROOT PREFIX LIBDIR [--packaged]
#   ROOT is the scratch root (DESTDIR or dpkg-deb -x target), PREFIX the
#   prefix inside it; --packaged also wants stripped programs.
set -euo pipefail
root=$1
prefix=$2
libdir=$3
packaged=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

# The wizard and the launcher run in a network namespace of their own.
. "$here/private-network.sh" check-tree "$@"

p=$root$prefix
ok() { echo "ok: $*"; }

# --- the files ----------------------------------------------------------
expected=(
    bin/zvcfgwiz bin/zvrunwiz bin/zvsetup
    "$libdir/libnvdx.so.1" "$libdir/libnvdx.so"
    include/nvdx/nvdx.h
    "$libdir/pkgconfig/nvdx.pc"
    "$libdir/cmake/nvdx/nvdxConfig.cmake" "$libdir/cmake/nvdx/nvdxConfigVersion.cmake"
    "$libdir/cmake/nvdx/nvdxTargets.cmake"
    share/applications/zvcfgwiz.desktop
    share/icons/hicolor/scalable/apps/zvcfgwiz.svg
    share/man/man1/zvcfgwiz.1.gz share/man/man1/zvrunwiz.1.gz share/man/man1/zvsetup.1.gz
)
for pkg in zuvo-setup-wizard libnvdx1 libnvdx-dev; do
    expected+=("share/doc/$pkg/copyright" "share/doc/$pkg/changelog.gz")
done
for f in "${expected[@]}"; do
    [ -e "$p/$f" ] || fail "missing $prefix/$f"
done
# Everything installed must be one of these; tests, the simulator, the lab
# programs and zvdialog-preview must not be.
allowed='^(bin/(zvcfgwiz|zvrunwiz|zvsetup|nvdxfind)'
allowed+="|$libdir/libnvdx\\.so(\\.1(\\.[0-9]+\\.[0-9]+)?)?"
allowed+="|$libdir/pkgconfig/nvdx\\.pc|$libdir/cmake/nvdx/nvdx[A-Za-z-]*\\.cmake"
allowed+='|include/nvdx/nvdx\.h|share/applications/zvcfgwiz\.desktop'
allowed+='|share/icons/hicolor/scalable/apps/zvcfgwiz\.svg'
allowed+='|share/man/man1/(zvcfgwiz|zvrunwiz|zvsetup|nvdxfind)\.1\.gz'
allowed+='|share/doc/(zuvo-setup-wizard|libnvdx1|libnvdx-dev)/(copyright|changelog\.gz))$'
(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||') > "$work/all"
stray=$(sed -n "s|^${prefix#/}/||p" "$work/all" | grep -Ev "$allowed" || true)
outside=$(grep -v "^${prefix#/}/" "$work/all" || true)
[ -z "$stray$outside" ] || fail "unexpected files installed: $stray $outside"

# libnvdx: one real file, SONAME libnvdx.so.1 (the ABI; it must not follow
# the product or build version), and the two links to it.
real=$(cd "$p/$libdir" && ls libnvdx.so.*.*.* 2>/dev/null || true)
if [ "$(echo "$real" | wc -w)" != 1 ] || [ -L "$p/$libdir/$real" ]; then
    fail "libnvdx.so.X.Y.Z: want one real file, got '$real'"
else
    soname=$(readelf -d "$p/$libdir/$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = libnvdx.so.1 ] || fail "SONAME is '$soname', want libnvdx.so.1"
    [ "$(readlink "$p/$libdir/libnvdx.so.1")" = "$real" ] || fail "libnvdx.so.1 does not point at $real"
    [ "$(readlink "$p/$libdir/libnvdx.so")" = libnvdx.so.1 ] || fail "libnvdx.so does not point at libnvdx.so.1"
    ok "libnvdx: $real, SONAME $soname"
fi
elves=$(find "$p/bin" "$p/$libdir" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so.*' \))
for f in $elves; do
    # A run path would point into the build tree or tie the tree to one place.
    if readelf -d "$f" | grep -Eq '\((RPATH|RUNPATH)\)'; then fail "${f#"$root"} has a run path"; fi
    if [ -n "$packaged" ] && ! file -b "$f" | grep -q ', stripped'; then fail "${f#"$root"} is not stripped"; fi
done

# --- the programs' command lines ----------------------------------------
mkdir -m 700 "$work/run" "$work/home"
# TMPDIR too: the single-instance socket of a wizard that was stopped stays.
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config TMPDIR=$work
export ZV_SINGLE_INSTANCE_NAME=zv-install-check-$$ LD_LIBRARY_PATH=$p/$libdir
unset DISPLAY WAYLAND_DISPLAY
banner=$(printf '\nZuvo Device Setup Wizard\nVersion X\nCopyright (c) 2026 Zuvo. All rights reserved.')
run() {  # run EXPECTED-CODE PROGRAM ARGS...: output in $work/out, $work/err
    local want=$1 code=0
    shift
    "$@" > "$work/out" 2> "$work/err" < /dev/null || code=$?
    [ "$code" = "$want" ] || fail "$* exited $code, want $want: $(head -c 300 "$work/err")"
}
version=$(sed -n 's/^Version \([0-9.]*\)$/\1/p' < <("$p/bin/zvcfgwiz" '/?' 2>/dev/null) || true)
[ -n "$version" ] || fail "zvcfgwiz /? printed no version"
for prog in zvcfgwiz zvrunwiz; do
    exe=$p/bin/$prog
    run 0 "$exe" '/?'
    [ "$(cat "$work/out")" = "${banner/X/$version}" ] && [ ! -s "$work/err" ] || fail "$prog /?: $(cat "$work/out" "$work/err")"
    run 0 "$exe" --help
    head -1 "$work/out" | grep -q "^Usage: $prog " && grep -q '^Exit status:' "$work/out" && [ ! -s "$work/err" ] ||
        fail "$prog --help: $(head -3 "$work/out")"
    run 0 "$exe" --version
    [ "$(head -1 "$work/out")" = "$prog $version" ] || fail "$prog --version: $(head -1 "$work/out")"
    run 2 "$exe" --no-such-option
    [ ! -s "$work/out" ] && grep -q "^$prog: unrecognized option '--no-such-option'" "$work/err" ||
        fail "$prog --no-such-option: $(cat "$work/out" "$work/err")"
    # The manual page names the same version as the program.
    zcat "$p/share/man/man1/$prog.1.gz" | head -1 | grep -q "\"$prog $version\"" ||
        fail "$prog.1 does not name version $version"
    ok "$prog: /?, --help, --version, unknown option"
done
exe=$p/bin/zvsetup
run 0 "$exe" --help
head -1 "$work/out" | grep -q '^Usage: zvsetup apply ' && grep -q '^Exit status:' "$work/out" || fail "zvsetup --help: $(head -3 "$work/out")"
run 0 "$exe" --version
[ "$(head -1 "$work/out")" = "zvsetup $version" ] || fail "zvsetup --version: $(head -1 "$work/out")"
run 2 "$exe" --no-such-option
grep -q "^zvsetup: unrecognized option '--no-such-option'" "$work/err" || fail "zvsetup --no-such-option: $(cat "$work/err")"
zcat "$p/share/man/man1/zvsetup.1.gz" | head -1 | grep -q "\"zvsetup $version\"" || fail "zvsetup.1 does not name version $version"
ok "zvsetup: --help, --version, unknown option"
if [ -x "$p/bin/nvdxfind" ]; then
    run 0 "$p/bin/nvdxfind" --help  # proves it finds the installed libnvdx.so.1
    ok "nvdxfind --help"
fi

# --- the wizard up to its welcome page, and the launcher starting it ------
# Offscreen, in this namespace, never driven past the welcome page: still
# running after a few seconds with nothing on stderr means it is up there.
export QT_QPA_PLATFORM=offscreen
run 124 timeout 4 "$p/bin/zvcfgwiz"
[ ! -s "$work/err" ] || fail "zvcfgwiz at start: $(head -c 500 "$work/err")"
# The launcher must start the wizard beside it, not one on PATH; PATH has a
# decoy and a URL opener (the launcher's browser check).
mkdir "$work/path"
printf '#!/bin/sh\nexit 0\n' > "$work/path/xdg-open"
printf '#!/bin/sh\n: > "%s/decoy-ran"\n' "$work" > "$work/path/zvcfgwiz"
chmod +x "$work/path/xdg-open" "$work/path/zvcfgwiz"
PATH=$work/path:/usr/bin:/bin "$p/bin/zvrunwiz" /debug > "$work/out" 2> "$work/err" < /dev/null &
launcher=$!
child=
for _ in $(seq 50); do
    child=$(pgrep -P "$launcher" || true)
    [ -z "$child" ] || break
    sleep 0.1
done
if [ -z "$child" ]; then
    fail "zvrunwiz started no wizard: $(cat "$work/err")"
else
    sleep 2
    exe=$(readlink "/proc/$child/exe" || true)
    [ "$exe" = "$p/bin/zvcfgwiz" ] || fail "zvrunwiz started '$exe', want $prefix/bin/zvcfgwiz"
    tr '\0' ' ' < "/proc/$child/cmdline" | grep -q ' /debug $' || fail "wizard did not get /debug"
    kill "$child" 2> /dev/null || true
fi
wait "$launcher" || fail "zvrunwiz exited $?"
[ ! -e "$work/decoy-ran" ] || fail "zvrunwiz started the zvcfgwiz on PATH"
[ ! -s "$work/err" ] || fail "zvrunwiz: $(head -c 500 "$work/err")"
ok "zvcfgwiz starts offscreen; zvrunwiz starts the installed zvcfgwiz"

# --- the pictures ---------------------------------------------------------
# They come through Qt's image plugins, which the program does not link: the
# check mode loads each one and names those that fail.
run 0 env ZV_CHECK_PICTURES=1 "$p/bin/zvcfgwiz"
[ ! -s "$work/err" ] || fail "zvcfgwiz picture check: $(head -c 500 "$work/err")"
# And it does fail where the SVG plugin is missing: the same plugins but that
# one, through a qt.conf beside the program.
qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
mkdir -p "$work/plugins/imageformats"
for dir in "$qtplugins"/*; do
    [ "${dir##*/}" = imageformats ] || ln -s "$dir" "$work/plugins/${dir##*/}"
done
for plugin in "$qtplugins"/imageformats/*; do
    [ "${plugin##*/}" = libqsvg.so ] || ln -s "$plugin" "$work/plugins/imageformats/"
done
printf '[Paths]\nPlugins=%s\n' "$work/plugins" > "$p/bin/qt.conf"
run 1 env ZV_CHECK_PICTURES=1 "$p/bin/zvcfgwiz"
rm -f "$p/bin/qt.conf"
grep -q '^zvcfgwiz: picture does not load: :/pictures/bitmap106.svg' "$work/err" ||
    fail "picture check without the SVG plugin: $(head -c 500 "$work/err")"
ok "every picture loads; without the SVG plugin the check names them"

# --- desktop entry and manual pages ---------------------------------------
desktop=$p/share/applications/zvcfgwiz.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$p/bin/$exec_name" ] || fail "desktop Exec=$exec_name is not installed"
[ -f "$p/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "desktop Icon=$icon is not installed"
for page in "$p"/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "man --warnings ${page##*/}: $warnings"
done
ok "desktop entry and manual pages"

# --- building against the installed library -------------------------------
export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$p/$libdir/pkgconfig
export PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1
unset PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs nvdx) || fail "pkg-config nvdx"
flags=$(echo $flags)
[ "$flags" = "-I$p/include/nvdx -L$p/$libdir -lnvdx" ] || fail "pkg-config --cflags --libs nvdx: $flags"
pcversion=$(pkg-config --modversion nvdx || true)
[ "libnvdx.so.$pcversion" = "$real" ] || fail "nvdx.pc version $pcversion, library $real"
cc -std=c99 -Wall -Wextra -pedantic -Werror "$here/use_nvdx.c" $flags -o "$work/use_nvdx" || fail "cc with pkg-config"
if [ -x "$work/use_nvdx" ]; then
    readelf -d "$work/use_nvdx" | grep -q 'NEEDED.*\[libnvdx\.so\.1\]' || fail "use_nvdx does not need libnvdx.so.1"
    run 0 "$work/use_nvdx"
    ok "pkg-config ($flags); a C program links and runs"
fi
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR
cmake_out=$work/cmake.log
if cmake -G Ninja -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$p" \
        -DUSE_NVDX_C="$here/use_nvdx.c" > "$cmake_out" 2>&1 &&
    cmake --build "$work/consumer" >> "$cmake_out" 2>&1; then
    grep -q "^nvdx_DIR:PATH=$p/$libdir/cmake/nvdx$" "$work/consumer/CMakeCache.txt" ||
        fail "find_package found $(grep '^nvdx_DIR' "$work/consumer/CMakeCache.txt")"
    run 0 "$work/consumer/use_nvdx"
    ok "CMake: find_package(nvdx 1) and nvdx::nvdx"
else
    fail "CMake project on nvdx::nvdx: $(tail -20 "$cmake_out")"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed in $prefix" >&2
    exit 1
fi
echo "installed tree in $prefix: all checks passed"
