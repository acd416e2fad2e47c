#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Usage: scripts/deps.sh build|test
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libssl-dev openssl unzip qt6-base-dev libgl-dev)
if [ "${1:-build}" = test ]; then
    # xvfb: the end-to-end test drives the window in a real X server.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang zip tzdata xauth locales xvfb)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# The offscreen platform plugin ships with Qt's GUI library; check that it is really there.
if ! ls /usr/lib/*/qt6/plugins/platforms/libqoffscreen.so >/dev/null 2>&1; then
    missing+=(libqt6gui6)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}), or install sudo." >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
# Through env: sudo drops the caller's environment, so a plain assignment before sudo would
# not reach apt-get and debconf could stop to ask questions.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
