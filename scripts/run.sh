#!/usr/bin/env bash
# Builds the tool and starts it in the working folder run/ (or the folder given), which holds
# the shipped ZOKT.cfg.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DZOKT_BUILD_BENCH=OFF
cmake --build build-run --parallel --target ZOKT

work=${1:-run}
mkdir -p "$work"
[ -f "$work/ZOKT.cfg" ] || cp resources/ZOKT.cfg "$work/ZOKT.cfg"
cd "$work"
exec "$OLDPWD/build-run/app/ZOKT"
