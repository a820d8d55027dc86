#!/bin/sh
# Runs the tool in the guest on a machine with a colour webcam beside an infrared, a thermal and
# a depth camera (cameras 0, 2, 4 and 6, each with its metadata node after it): the listing on
# standard output, then each camera that is not a colour one tried, its JSON document (and for
# the thermal one its page) in the results directory, its standard error passed on. Exits 1
# when a run's exit status is not the one expected.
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
exit $status
