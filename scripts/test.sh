#!/usr/bin/env bash
# Builds everything and runs every test headless.
# Usage: scripts/test.sh [build-folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
build=${1:-build}
shift || true

# Warnings are errors here; a later -DZOKT_WERROR=OFF among the extra options still wins.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOKT_WERROR=ON "$@"
cmake --build "$build" --parallel
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
