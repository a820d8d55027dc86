#!/usr/bin/env bash
# Measures the tool's probe of a user's Python against that interpreter's own import of cv2, the
# camera opened as cv2.VideoCapture(0) opens it and 30 frames read, in one VM on a USB webcam,
# where OpenCV's default back end is GStreamer: the probe from the tool's "asking 1 Python" line
# to its last line of that Python, the interpreter from its start to its end. The interpreter
# runs once first, to warm GStreamer's registry, then the tool and the interpreter take turns
# RUNS times.
# Goal: the probe within 1.10x of the interpreter's own.
# Usage: scripts/benchmark-python.sh TOOL   (RUNS=3 by default; root, as the VM needs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
vcam=${VCAM_RUN:-$PWD/../shared/vcam/run-in-vm.sh}
runs=${RUNS:-3}
scripts/install-packages.sh python3-opencv gstreamer1.0-plugins-good
stage=$(mktemp -d /var/tmp/webcam-check-bench.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$1" "$stage/tool"
cat > "$stage/own.py" <<'OWN'
import cv2
camera = cv2.VideoCapture(0)
for _ in range(30):
    camera.read()
camera.release()
OWN
"$vcam" --quiet --cwd / --no-vivid --uvc '' --env WEBCAM_CHECK_PYTHONS=/usr/bin/python3 -- sh -c "
    /usr/bin/python3 $stage/own.py >/dev/null 2>&1
    for run in \$(seq $runs); do
        $stage/tool --device 0 --no-preview 2>&1 >/dev/null |
            perl -MTime::HiRes=time -ne '
                \$asked = time if /^webcam-check: asking 1 Python /;
                \$last = time if \$asked && /^webcam-check: (in )?the (system.s )?Python( you named)?[ ,]/;
                END { printf qq(probe: %.2f s\\n), \$last - \$asked }'
        perl -MTime::HiRes=time -e '\$start = time; system(@ARGV);
                printf qq(own: %.2f s\\n), time - \$start' /usr/bin/python3 $stage/own.py
    done" 2>&1 |
    awk '/^probe: / { print; probe = $2 }
         /^own: / { print; printf "run %d: the probe %.2fx the interpreter'"'"'s own\n", ++run, probe / $2 }'
