#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures
# and builds the tool and its tests.
# Usage: scripts/setup.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$1
shift

packages=(cmake g++ make pkg-config libopencv-dev libgtest-dev libxcb1-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    echo "setup: installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -q >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

cmake -S . -B "$build" -DWARNINGS_AS_ERRORS=ON "$@" >&2
cmake --build "$build" -j "$(nproc)" >&2
