#!/usr/bin/env bash
# Runs the VM scenarios on a busy machine: while they run, two other VMs of the harness each
# stream vivid's webcam at 1920x1080 beside them, round after round, so that they share the cores
# with camera-heavy neighbours as on a developer's loaded machine. Prints ctest's summary of each
# build and how many rounds each neighbour streamed.
# Usage: scripts/busy-check.sh [CTEST_ARGS...]   (default: -L e2e, in build/ then build-windows/)
#   NEIGHBOURS=N sets how many VMs stream beside them (default 2).
# Builds both first (scripts/setup.sh, scripts/build-windows.sh); root, as the VM needs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vcam=${VCAM_RUN:-$PWD/../shared/vcam/run-in-vm.sh}
[ $# -gt 0 ] || set -- -L e2e
scripts/setup.sh build
scripts/build-windows.sh

state=$(mktemp -d /var/tmp/webcam-check-busy.XXXXXX)
trap 'rm -rf "$state"' EXIT
# A neighbour: a VM that streams until told to stop, then one more that starts anew, and so on.
neighbour() {
    local k=$1 rounds=0
    while [ ! -e "$state/stop" ]; do
        "$vcam" --quiet --timeout 300 --vivid 'node_types=0x1 num_inputs=1 input_types=0' -- \
            v4l2-ctl -d /dev/video0 -v width=1920,height=1080 --stream-mmap \
            --stream-count=100000 > /dev/null 2>&1 &
        echo $! > "$state/harness-$k"
        wait $! || true
        rounds=$((rounds + 1))
        echo $rounds > "$state/rounds-$k"
    done
}
neighbours=()
for k in $(seq 1 "${NEIGHBOURS:-2}"); do
    neighbour "$k" &
    neighbours+=($!)
    # The next starts, and the scenarios after them, once this one's VM streams.
    until [ -e "$state/harness-$k" ] && pgrep -P "$(cat "$state/harness-$k")" > /dev/null; do
        sleep 1
    done
done

status=0
for build in build build-windows; do
    echo "== $build, beside ${#neighbours[@]} VMs streaming 1920x1080"
    (cd "$build" && ctest --output-on-failure "$@") || status=1
done

touch "$state/stop"
for k in $(seq 1 "${#neighbours[@]}"); do
    kill -TERM "$(cat "$state/harness-$k")" 2>/dev/null || true
done
wait "${neighbours[@]}" || true
for k in $(seq 1 "${#neighbours[@]}"); do
    echo "== neighbour $k streamed in $(cat "$state/rounds-$k" 2>/dev/null || echo 0) VM round(s)"
done
exit $status
