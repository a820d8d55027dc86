#!/usr/bin/env bash
# Sets everything up and starts the tool.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh build-tool -DBUILD_TESTING=OFF
exec build-tool/webcam-check
