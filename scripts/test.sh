#!/usr/bin/env bash
# Sets everything up and runs every test: unit tests, then the tool against a virtual
# camera in a VM (label e2e). Extra arguments go to ctest, e.g. `-L e2e` or `-L unit`.
# With --sanitize first, builds with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ and runs the unit tests there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ "${1:-}" = --sanitize ]; then
    shift
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
    scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1
    cd build-sanitize
    exec ctest --output-on-failure -L unit "$@"
fi

scripts/setup.sh build
cd build
exec ctest --output-on-failure "$@"
