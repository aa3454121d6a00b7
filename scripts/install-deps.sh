#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Gryphonet need.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libbenchmark-dev
  # the embedded font
  fonts-liberation
  # tests: real X server, X input, screenshots, D-Bus session
  xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick dbus
  # end-to-end tests: AT-SPI read-back and X messages from Debian's python3
  python3-pyatspi at-spi2-core python3-xlib
  # isolation test: the program's system calls
  strace
  # packaging: menu entry and AppStream validators, the Debian package (dpkg-shlibdeps, file)
  desktop-file-utils appstream dpkg-dev file
  # benchmarks: the first-frame probe's xcb headers, the start-up script's python3
  libxcb1-dev libxcb-shm0-dev python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
