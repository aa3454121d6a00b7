#!/usr/bin/env bash
# Builds and runs the whole test suite: the release build with its widget,
# end-to-end and packaging tests, then the sanitizer build, then the web build
# with its tests in Chromium, Firefox and WebKit and the random-input soak of a sanitizer
# build of the page, then the Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --workflow --preset test
cmake --workflow --preset asan
cmake --workflow --preset web
cmake --workflow --preset web-asan
cmake --workflow --preset windows
