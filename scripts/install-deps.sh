#!/usr/bin/env bash
# Installs the Debian 12 packages that Gryphonet needs.
#   install-deps.sh run    what building and running Gryphonet on Linux needs
#   install-deps.sh test   all that, and what the whole test suite needs: the
#                          Windows cross build under Wine, the web build in
#                          Chromium, the end-to-end, packaging and benchmark tools
set -euo pipefail
mode=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # the embedded font
  fonts-liberation
)

test_packages=(
  libgtest-dev libbenchmark-dev
  # tests: real X server, X input, screenshots, D-Bus session
  xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick dbus
  # end-to-end tests: AT-SPI read-back and X messages from Debian's python3
  python3-pyatspi at-spi2-core python3-xlib
  # end-to-end test with a real screen reader: Orca and its speech server
  orca speech-dispatcher speech-dispatcher-audio-plugins
  # web: the browser the screen reader reads the page in
  firefox-esr
  # isolation test: the program's system calls
  strace
  # packaging: menu entry and AppStream validators, the Debian package (dpkg-shlibdeps, file)
  desktop-file-utils appstream dpkg-dev file
  # packaging: Debian's package checker
  lintian
  # packaging: lexgrog and man, to check the manual pages
  man-db
  # packaging: the clean Debian root that tests/packaging/clean_root.sh installs into
  debootstrap
  # benchmarks: the first-frame probe's xcb headers, the start-up script's python3
  libxcb1-dev libxcb-shm0-dev python3
  # Windows: the cross compiler, Wine with its fonts and a Russian locale, the installer
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine locales nsis zip unzip
  # Windows in Japanese: the UI font of a Japanese Windows, which has Cyrillic, stands in
  # as IPA Gothic for its captions
  fonts-ipafont-gothic
  # Windows x86: the 32-bit cross compiler and 32-bit Wine (i386, enabled below)
  g++-mingw-w64-i686-posix
  wine32:i386
  # Windows: the programs' icon groups listed (wrestool)
  icoutils
  # web: the compiler to WebAssembly, and the browsers the tests drive: Chromium, Firefox
  # (firefox-esr above, through its own Marionette), WebKitGTK's MiniBrowser (through
  # WebKitWebDriver)
  emscripten chromium chromium-driver python3-selenium webkit2gtk-driver
  # web: a desktop's font settings for WebKitGTK on its Xvfb
  xsettingsd
  # web: the page's icons drawn from the SVG art
  librsvg2-bin
  # web: the page's font cut down to Windows-1251 and compressed as WOFF2
  python3-fonttools python3-brotli
)
# web: npm installs the accessibility audit (axe-core) from the web tests; a
# Node.js from elsewhere brings its own npm and would conflict with Debian's
command -v npm >/dev/null || test_packages+=(npm)

case "$mode" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  # 32-bit Wine comes from Debian's i386 architecture.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the Windows tests run Wine in (Wine takes its code page from
# LANG): Russian (1251), English (1252) and Japanese (932, double-byte).
if [[ $mode == test ]]; then
  wine_locales=(ru_RU.UTF-8 en_US.UTF-8 ja_JP.UTF-8)
  absent=()
  for l in "${wine_locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf-\\?8}" || absent+=("$l")
  done
  if ((${#absent[@]})); then
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    for l in "${absent[@]}"; do
      $SUDO sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
      grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    done
    $SUDO locale-gen >/dev/null
  fi
fi
