#!/usr/bin/env bash
# Sets everything up and runs every test: the Linux unit tests, the Linux tool against a
# virtual camera in a VM (label e2e), then the Windows build's tests under wine.
#   scripts/test.sh -L unit       only the Linux tests with that label (arguments go to ctest)
#   scripts/test.sh --windows     only the Windows tests
#   scripts/test.sh --sanitize    the Linux unit tests built with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer, in build-sanitize/
#   scripts/test.sh --fuzz        the fuzz targets built with clang's libFuzzer in build-fuzz/,
#                                 each run from its corpus in tests/fuzz/corpus/ for
#                                 FUZZ_SECONDS (default 10); a target named after it runs alone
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
    --fuzz)
        shift
        scripts/install-packages.sh clang libclang-rt-14-dev
        flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -O1 -g"
        flags+=" -fno-omit-frame-pointer"
        scripts/setup.sh build-fuzz -DBUILD_TESTING=OFF -DFUZZING=ON \
            -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags"
        export UBSAN_OPTIONS=print_stacktrace=1
        status=0
        for seeds in tests/fuzz/corpus/*/; do
            target=$(basename "$seeds")
            [ $# -eq 0 ] || [[ " $* " == *" $target "* ]] || continue
            # What a run finds joins build-fuzz/corpus/TARGET; the seeds in the tree stay as they are.
            mkdir -p "build-fuzz/corpus/$target"
            echo "--- fuzz-$target for ${FUZZ_SECONDS:-10} s" >&2
            log=build-fuzz/fuzz-$target.log
            if "build-fuzz/tests/fuzz/fuzz-$target" -max_total_time="${FUZZ_SECONDS:-10}" \
                -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
                -artifact_prefix="build-fuzz/crash-$target-" \
                "build-fuzz/corpus/$target" "$seeds" > "$log" 2>&1; then
                grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|peak_rss)' \
                    "$log" >&2
            else
                tail -n 40 "$log" >&2
                echo "FAIL: fuzz-$target (the whole run in $log)" >&2
                status=1
            fi
        done
        exit $status
        ;;
esac

scripts/setup.sh build
status=0
(cd build && ctest --output-on-failure "$@") || status=1
if [ $# -eq 0 ]; then
    scripts/build-windows.sh --test || status=1
fi
exit $status
