#!/usr/bin/env bash
# Builds the release configuration and starts the program (Gryphonet, or the
# one named: GryphonetFirst).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --workflow --preset app
exec "build/app/programs/${1:-Gryphonet}"
