#!/usr/bin/env bash
# Sets everything up and runs every test: the Linux unit tests, the Linux tool against a
# virtual camera in a VM (label e2e), then the Windows build's tests under wine.
#   scripts/test.sh -L unit       only the Linux tests with that label (arguments go to ctest)
#   scripts/test.sh --windows     only the Windows tests
#   scripts/test.sh --sanitize    the Linux unit tests built with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer, in build-sanitize/
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

case "${1:-}" in
    --windows)
        exec scripts/build-windows.sh --test
        ;;
    --sanitize)
        shift
        flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
        scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$flags"
        export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
        export UBSAN_OPTIONS=print_stacktrace=1
        cd build-sanitize
        exec ctest --output-on-failure -L unit "$@"
        ;;
esac

scripts/setup.sh build
status=0
(cd build && ctest --output-on-failure "$@") || status=1
if [ $# -eq 0 ]; then
    scripts/build-windows.sh --test || status=1
fi
exit $status
