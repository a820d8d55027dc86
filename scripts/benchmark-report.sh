#!/usr/bin/env bash
# Measures the HTML report: how long making and writing it takes, and its size, for one
# camera's trial (goal: under 300 KB) and for a trial with ten minutes read on (goal: under
# 1 MB), each well under 100 ms.
# Usage: scripts/benchmark-report.sh   (builds in build/ as scripts/setup.sh does)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh build >/dev/null 2>&1
cmake --build build --target report-benchmark >&2
build/tests/report-benchmark
