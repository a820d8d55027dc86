#!/bin/sh
# Runs the tool in the guest on a machine with a colour webcam beside an infrared, a thermal and
# a depth camera (cameras 0, 2, 4 and 6, each with its metadata node after it): the listing on
# standard output, then each camera that is not a colour one tried, its JSON document (and for
# the thermal one its page) in the results directory, its standard error passed on. Exits 1
# when a run's exit status is not the one expected, or the lines it printed do not read the
# camera's own values.
tool=$1
status=0
run() {   # NAME EXPECTED-STATUS ARGUMENTS...
    name=$1 expected=$2
    shift 2
    "$tool" "$@" > "$VCAM_OUT/$name.json"
    got=$?
    [ "$got" = "$expected" ] || { echo "$name: exit status $got, expected $expected" >&2; status=1; }
}
"$tool" --list || status=1
run list 0 --list --json
run infrared 0 --device 2 --no-preview --json
run thermal 0 --device 4 --no-preview --json --report "$VCAM_OUT/report.html"
run depth 1 --device 6 --no-preview --json
# The Python lines the tool gave for the thermal camera's own values, run as printed: a program
# made of them reads 16-bit counts in one channel.
/usr/bin/python3 - "$VCAM_OUT/thermal.json" <<'PYTHON' || status=1
import json, sys
trial = json.load(open(sys.argv[1]))["trial"]
lines = [code["lines"] for f in trial["findings"] if f["id"] == "kind.code"
         for code in f["facts"]["code"] if code["language"] == "Python"]
if len(lines) != 1:
    sys.exit(f"the thermal camera's Python lines: {len(lines)} found, one expected")
import cv2
program = {"cv2": cv2}
exec(lines[0], program)
ok, frame = program["ok"], program["frame"]
program["camera"].release()
if not ok or frame.dtype != "uint16" or frame.ndim != 2:
    sys.exit(f"the printed lines read {ok}, {getattr(frame, 'dtype', None)}")
print(f"the printed Python lines read {frame.shape} {frame.dtype}, {frame.min()} to {frame.max()}",
      file=sys.stderr)
PYTHON
exit $status
