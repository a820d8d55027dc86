#!/usr/bin/env bash
# Measures the capture trial against the virtual camera in a VM: for each tool given, one VM
# in which the tool runs RUNS times on vivid's webcam (headless, then with the preview on
# Xvfb), and prints what each run read (the frames, their time and rate), when the verdict
# came after "Attempting to read image data..." (the trial's start; with the preview, the
# window's creation too), how long the whole run took (the reads after the trial included)
# and its peak memory; then how long --controls 0 takes on one webcam; then vivid's two webcams
# read together against each alone: how long each took for its 60 frames, and the pair's time
# against the slower camera's alone (goal: within 1.1x).
# Compare two builds by giving both: the figures come from the same kind of VM.
# Usage: scripts/benchmark-trial.sh TOOL [TOOL...]   (RUNS=3 by default; root, as the VM needs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vcam=${VCAM_RUN:-$PWD/../shared/vcam/run-in-vm.sh}
runs=${RUNS:-3}
scripts/install-packages.sh time
stage=$(mktemp -d /var/tmp/webcam-check-bench.XXXXXX)
trap 'rm -rf "$stage"' EXIT
printf '0\n\n' > "$stage/answers"
for tool in "$@"; do
    cp "$tool" "$stage/tool"
    echo "== $tool"
    for display in headless preview; do
        options=()
        [ "$display" = preview ] && options=(--xvfb)
        # The tool's own lines go to stderr; /usr/bin/time adds its peak memory there. Its
        # standard output is stamped as it comes, by one process started before the tool.
        "$vcam" --quiet --cwd / "${options[@]}" -- sh -c "
            for run in \$(seq $runs); do
                /usr/bin/time -f 'whole run %e s, peak memory %M KiB' $stage/tool < $stage/answers |
                    perl -MTime::HiRes=time -ne '
                        \$start = time if /^Attempting to read image data/;
                        printf STDERR qq(verdict %.2f s after the trial started\\n), time - \$start
                            if /^Your webcam (is|can)/;'
            done" 2>&1 | grep -E '^(webcam-check: read [0-9]|verdict|whole run)' | sed "s/^/$display: /"
    done
    # The settings read, proven and put back, without the trial.
    "$vcam" --quiet --cwd / --vivid 'node_types=0x1 num_inputs=1 input_types=0' -- sh -c "
        for run in \$(seq $runs); do
            /usr/bin/time -f 'controls: --controls 0 took %e s, peak memory %M KiB' \
                $stage/tool --controls 0 >/dev/null
        done" 2>&1 | grep -E '^controls:'
    # Two webcams: each alone, then both together, RUNS times.
    "$vcam" --quiet --cwd / --vivid 'n_devs=2 node_types=0x1,0x1' -- sh -c "
        for run in \$(seq $runs); do
            $stage/tool --device 0 --no-preview 2>&1 >/dev/null | sed 's/^webcam-check: /alone 0: /'
            $stage/tool --device 1 --no-preview 2>&1 >/dev/null | sed 's/^webcam-check: /alone 1: /'
            $stage/tool --device 0,1 --no-preview 2>&1 >/dev/null | sed 's/^webcam-check: /together: /'
        done" 2>&1 | grep -E '^(alone [01]|together): (camera [01]: )?read 60 frames' |
        awk '{ print "two cameras: " $0 }
             match($0, /in [0-9.]+ s/) { seconds = substr($0, RSTART + 3, RLENGTH - 5) + 0 }
             /^alone/ { lastAlone[$2] = seconds }
             /^together/ { if (seconds > pair) pair = seconds; pairs++ }
             /^together/ && pairs % 2 == 0 {
                 slower = lastAlone["0:"] > lastAlone["1:"] ? lastAlone["0:"] : lastAlone["1:"]
                 printf "two cameras: the pair took %.2f s, the slower alone %.2f s: %.2fx\n",
                        pair, slower, pair / slower
                 pair = 0
             }'
    cp /dev/null "$stage/tool"
done
