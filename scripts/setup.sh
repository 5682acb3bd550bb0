#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, and any
# named as arguments (scripts/setup.sh clang). As root it installs what is
# missing; otherwise it prints the command to run.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev
    nlohmann-json3-dev
    libcurl4-openssl-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libpugixml-dev
    iproute2 util-linux binutils
    # Qt Widgets and Qt Test; libqt6gui6 carries the offscreen platform the GUI
    # tests run on, and the offscreen pictures need a font to draw text with.
    # The wizard's pictures are SVG (Qt Svg and its image plugin).
    qt6-base-dev libqt6gui6 fonts-dejavu-core qt6-svg-dev libqt6svg6
    # The layout walk draws every page in a condensed font as well.
    fonts-dejavu-extra
    # The Debian packages (scripts/package.sh) and the install tests: CPack
    # needs dpkg-shlibdeps, then lintian, desktop-file-validate, man, file
    # and pgrep check what is installed.
    dpkg-dev lintian desktop-file-utils man-db file procps
    # The AT-SPI walk: an X server without a screen, a session bus, and the
    # accessibility bus with its Python client.
    xvfb dbus at-spi2-core python3-pyatspi
    # The Ansible example of zvsetup is run in the lab.
    ansible-core
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
