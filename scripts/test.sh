#!/usr/bin/env bash
# Builds and runs the whole test suite: the release build with its widget,
# end-to-end and packaging tests, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
cmake --workflow --preset test
cmake --workflow --preset asan
