#!/usr/bin/env bash
# Runs the VM scenarios on a busy machine: while they run, another VM of the harness streams
# vivid's webcam at 1920x1080 beside them, round after round, so that they share the cores with
# a camera-heavy neighbour as on a developer's loaded machine. Prints ctest's summary of each
# build and how many rounds the neighbour streamed.
# Usage: scripts/busy-check.sh [CTEST_ARGS...]   (default: -L e2e, in build/ then build-windows/)
# Builds both first (scripts/setup.sh, scripts/build-windows.sh); root, as the VM needs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vcam=${VCAM_RUN:-$PWD/../shared/vcam/run-in-vm.sh}
[ $# -gt 0 ] || set -- -L e2e
scripts/setup.sh build
scripts/build-windows.sh

state=$(mktemp -d /var/tmp/webcam-check-busy.XXXXXX)
trap 'rm -rf "$state"' EXIT
# The neighbour: a VM that streams until told to stop, then one more that starts anew, and so on.
(
    rounds=0
    while [ ! -e "$state/stop" ]; do
        "$vcam" --quiet --timeout 300 --vivid 'node_types=0x1 num_inputs=1 input_types=0' -- \
            v4l2-ctl -d /dev/video0 -v width=1920,height=1080 --stream-mmap \
            --stream-count=100000 > /dev/null 2>&1 &
        echo $! > "$state/harness"
        wait $! || true
        rounds=$((rounds + 1))
        echo $rounds > "$state/rounds"
    done
) &
neighbour=$!
# The scenarios start once the neighbour's first VM streams.
until [ -e "$state/harness" ] && pgrep -P "$(cat "$state/harness")" > /dev/null; do sleep 1; done

status=0
for build in build build-windows; do
    echo "== $build, beside a VM streaming 1920x1080"
    (cd "$build" && ctest --output-on-failure "$@") || status=1
done

touch "$state/stop"
kill -TERM "$(cat "$state/harness")" 2>/dev/null || true
wait "$neighbour" || true
echo "== the neighbour streamed in $(cat "$state/rounds" 2>/dev/null || echo 0) VM round(s)"
exit $status
