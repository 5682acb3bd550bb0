#!/usr/bin/env bash
# Checks that the wizard package declares what the wizard loads: every shared
# object the installed zvcfgwiz loads while it loads all its pictures (the
# image plugins among them, which no dependency scan of the program sees)
# belongs to a package that the package's Depends bring in, directly or
# through their own.
# Usage: check-depends.sh WIZARD-DEB ROOT PREFIX LIBDIR
set -euo pipefail
deb=$1
root=$2
prefix=$3
libdir=$4

# The wizard runs in a network namespace of its own.
. "$(cd "$(dirname "$0")" && pwd)/private-network.sh" check-depends "$@"

p=$root$prefix

mkdir -m 700 "$work/run" "$work/home"
code=0
env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
    TMPDIR="$work" LD_LIBRARY_PATH="$p/$libdir" QT_QPA_PLATFORM=offscreen ZV_CHECK_PICTURES=1 \
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$p/bin/zvcfgwiz" > "$work/out" 2> "$work/err" || code=$?
[ "$code" = 0 ] || fail "picture check exited $code: $(head -c 500 "$work/err")"
loaded=$(sed -n 's/.*calling init: \(.*\)$/\1/p' "$work"/ld.* | sort -u | grep -v "^$root/" || true)
[ -n "$loaded" ] || fail "no shared objects seen loading"

# The packages the wizard package brings in: its Depends and Pre-Depends and
# theirs, each alternative that is installed here (or a package providing it).
declare -A provider closure
while read -r pkg provides; do
    provider[$pkg]+=" $pkg"
    for virtual in $(echo "$provides" | tr ',' ' ' | sed 's/([^)]*)//g'); do
        provider[$virtual]+=" $pkg"
    done
done < <(dpkg-query -W -f='${db:Status-Status} ${Package} ${Provides}\n' | sed -n 's/^installed //p' |
         sed 's/([^)]*)//g')
names() {  # a Depends field: every package name in it
    tr ',|' '\n\n' | sed 's/([^)]*)//; s/\[[^]]*\]//; s/:any//; s/^ *//; s/ *$//' | grep -v '^$' || true
}
queue=$(dpkg-deb -f "$deb" Depends Pre-Depends | sed 's/^[A-Za-z-]*: //' | names)
while [ -n "$queue" ]; do
    next=
    for name in $queue; do
        for pkg in ${provider[$name]:-}; do
            [ -z "${closure[$pkg]:-}" ] || continue
            closure[$pkg]=1
            next+=" $(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$pkg" | names)"
        done
    done
    queue=$next
done

for file in $loaded; do
    owner=
    for candidate in "$file" "$(readlink -f "$file")" "${file#/usr}" "/usr$file"; do
        owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    if [ -z "$owner" ]; then
        fail "$file belongs to no package"
    elif [ -z "${closure[$owner]:-}" ]; then
        fail "$file (package $owner) is loaded, but $(dpkg-deb -f "$deb" Package) does not depend on $owner"
    fi
done
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$(echo "$loaded" | wc -l) shared objects loaded for the pictures, all from declared dependencies"
