#!/usr/bin/env bash
# Measures the reads after the verdict against a bare OpenCV program that makes the same calls
# (scripts/bare-reads.cpp), in one VM on vivid's webcam, where OpenCV's default back end is
# GStreamer (its good plugins installed): the step that opens the camera as cv::VideoCapture(0)
# does, from the tool's "opening camera 0 as ..." line to its answer, and the reads as a whole,
# from that line to the answer of the last mode read. The bare program runs once first, to
# warm GStreamer's registry, then the tool and the bare program take turns RUNS times.
# Goal: the tool within 1.15x of the bare program.
# Usage: scripts/benchmark-reads-after.sh TOOL   (RUNS=3 by default; root, as the VM needs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vcam=${VCAM_RUN:-$PWD/../shared/vcam/run-in-vm.sh}
runs=${RUNS:-3}
scripts/install-packages.sh g++ pkg-config libopencv-dev gstreamer1.0-plugins-good
stage=$(mktemp -d /var/tmp/webcam-check-bench.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$1" "$stage/tool"
g++ -O2 -std=c++17 scripts/bare-reads.cpp -o "$stage/bare-reads" \
    $(pkg-config --cflags --libs opencv4)
# The modes the tool reads after the default back end, as the bare program takes them.
modes=$("$vcam" --quiet --cwd / --vivid 'node_types=0x1 num_inputs=1 input_types=0' -- \
            "$stage/tool" --device 0 --no-preview 2>&1 >/dev/null |
        sed -n 's/^webcam-check: asked for \([0-9]*x[0-9]*\) in \(....\) at \([0-9]*\) fps:.*/\1:\2:\3/p' |
        tr '\n' ' ')
echo "modes read after the default back end: $modes"
"$vcam" --quiet --cwd / --vivid 'node_types=0x1 num_inputs=1 input_types=0' -- sh -c "
    $stage/bare-reads 0 $modes >/dev/null 2>&1
    for run in \$(seq $runs); do
        $stage/tool --device 0 --no-preview 2>&1 >/dev/null |
            perl -MTime::HiRes=time -ne '
                \$open = time if /^webcam-check: opening camera 0 as cv::VideoCapture/;
                printf qq(tool: default back end %.2f s\\n), time - \$open
                    if /^webcam-check: a program that opens camera 0 with/;
                \$last = time if /^webcam-check: asked for /;
                END { printf qq(tool: reads after the verdict %.2f s\\n), \$last - \$open }'
        $stage/bare-reads 0 $modes 2>/dev/null
    done" 2>&1 |
    awk '/^(tool|bare): default back end/ { print; match($0, /[0-9.]+ s$/); step[$1] = substr($0, RSTART, RLENGTH - 2) }
         /^bare: mode/ { print }
         /^(tool|bare): reads after the verdict/ {
             print; match($0, /[0-9.]+ s$/); whole[$1] = substr($0, RSTART, RLENGTH - 2)
             if ($1 == "bare:") {
                 printf "run %d: default back end %.2fx, reads after the verdict %.2fx\n",
                        ++run, step["tool:"] / step["bare:"], whole["tool:"] / whole["bare:"]
             }
         }'
