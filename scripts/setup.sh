#!/usr/bin/env bash
# Installs the Debian packages the build needs, then configures and builds the tool and
# its tests for this machine.
# Usage: scripts/setup.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$1
shift
scripts/install-packages.sh cmake g++ make pkg-config libopencv-dev libgtest-dev libxcb1-dev
cmake -S . -B "$build" -DWARNINGS_AS_ERRORS=ON "$@" >&2
cmake --build "$build" -j "$(nproc)" >&2
