#!/usr/bin/env bash
# Runs the built tool in a VM whose kernel has the virtual camera driver (vivid) loaded,
# feeds it the scenario's typed input and compares the whole standard output. Each line of
# NAME.err, where there is one, is an extended regular expression that some line of the
# tool's standard error must match; after a leading '!', one that no line may match; after a
# leading '=', one that every line must match (`=^webcam-check: `: every line is the tool's own,
# whatever it quotes of what libraries wrote).
# NAME.args holds the tool's arguments, one a line (@OUT@ stands for the results directory,
# which the guest sees at the same path); NAME.status the exit status expected (default 0).
# Where NAME.json is, standard output must be one JSON document valid against the report's
# schema, of which each line of NAME.json is a Python expression (on `report`) that holds.
# Where NAME.order is, standard error joins standard output in one stream, in the order the
# tool wrote them; each line of NAME.order is an extended regular expression that a line
# after the one matched by the line before must match, and the last must match the last line.
# Where NAME.report is, the tool's HTML report (@OUT@/report.html) is opened in headless
# Chromium: each line of NAME.report is a check of tests/e2e/check-report.py ("pictures 1",
# "plot Frame timing", ...); the report and a screenshot of it are kept in e2e-reports/ of
# the directory the scenario runs in.
# Every scenario checks that each Python line its standard error holds parses (python-lines.py).
# Where NAME.keeps is, it names a V4L2 node whose settings must read after the run as they did
# before it (those that change by themselves, read-only ones and arrays, which follow the
# format, aside).
# Usage: scenario.sh RUN_IN_VM TOOL NAME   (NAME.in, NAME.out, NAME.err lie beside this script)
# A Windows tool (TOOL ends in .exe) runs under wine, in the prefix named by
# WEBCAM_CHECK_WINEPREFIX; its lines are compared without their carriage returns.
# Exit status 77 means skipped: no VM harness here, or not root.
set -euo pipefail
vcam=$1 tool=$2 name=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ -x "$vcam" ] || { echo "skipped: no VM harness at $vcam"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "skipped: the VM harness runs as root"; exit 77; }

# The guest mounts a tmpfs of its own on /tmp, so what it runs must lie elsewhere.
underTmp() { case "$(realpath -m "$1")/" in /tmp/*) return 0 ;; esac; return 1; }
# What the scenario stages for the guest goes at its end.
staged=()
trap 'for dir in "${staged[@]}"; do chmod -R u+w "$dir"; rm -rf "$dir"; done' EXIT
if underTmp "$vcam" || underTmp "$tool"; then
    stage=$(mktemp -d /var/tmp/webcam-check-e2e.XXXXXX)
    staged+=("$stage")
    cp -r "$(dirname "$vcam")" "$stage/vcam"
    cp "$tool" "$stage/"
    # The helper that tries libcamera's cameras lies beside the tool.
    helper=$(dirname "$tool")/webcam-check-libcamera
    [ ! -x "$helper" ] || cp "$helper" "$stage/"
    vcam=$stage/vcam/$(basename "$vcam") tool=$stage/$(basename "$tool")
fi
# The watchers some scenarios run in the guest beside the tool.
helpers=$here
if underTmp "$helpers"; then
    helpers=$(mktemp -d /var/tmp/webcam-check-e2e.XXXXXX)
    staged+=("$helpers")
    cp "$here"/*.py "$here"/kinds-runs.sh "$helpers/"
    cp -r "$here/python-project" "$here/python-wrappers" "$here/printed" "$helpers/"
fi
# The programs built of the lines the tool names for each remedy, beside the tool.
printedLines=$(dirname "$2")/printed-lines
if underTmp "$printedLines" && [ -d "$printedLines" ]; then
    stagedLines=$(mktemp -d /var/tmp/webcam-check-e2e.XXXXXX)
    staged+=("$stagedLines")
    cp -r "$printedLines" "$stagedLines/"
    printedLines=$stagedLines/printed-lines
fi

options=()
case $name in
    preview | wine-preview) options=(--screenshot-window Preview) ;;   # implies an X display
    no-camera*) options=(--no-vivid) ;;   # no V4L2 device at all
    media-controller) options=(--no-vivid --vimc) ;;   # vimc's pipeline, left as it loads
    libcamera) options=(--no-vivid --vimc --udev) ;;   # libcamera finds vimc through udev
    black-picture*) options=(--ctrl 0:test_pattern=5,osd_text_mode=2) ;;   # 100% black, no text
    # A webcam whose name is markup: an SVG element with an event handler, a reference, a quote.
    report-hostile-name) options=(--no-vivid --uvc "name:\"<svg/onload=alert(1)>&amp;'x\"") ;;
    streamon-error) options=(--ctrl 0:inject_vidioc_streamon_error=1) ;;
    no-permission) options=(--pre 'chgrp video /dev/video0; chmod 660 /dev/video0') ;;
    camera-in-use | wine-camera-in-use)   # the tool starts once the other program has a frame
        options=(--pre "v4l2-ctl -d /dev/video0 --stream-mmap >/dev/null 2>&1 &
            /usr/bin/python3 '$helpers/frames-taken.py' /dev/video0 1") ;;
    together-vivid | wine-together) options=(--vivid 'n_devs=2 node_types=0x1,0x1') ;;   # two webcams
    together-preview)   # the second webcam plain red (vivid's test pattern 7) beside the first's bars
        options=(--vivid 'n_devs=2 node_types=0x1,0x1' --ctrl 1:test_pattern=7 --xvfb) ;;
    # Two USB webcams on one controller's bandwidth (6000 bytes a microframe, a real high-speed
    # controller's): one that asks what its mode needs, and one that asks its whole endpoint.
    usb-bandwidth-needed | usb-bandwidth-max | wine-usb-bandwidth)
        webcam="alts:128,512,1024,2048,3072 payload:needed"
        [ "$name" = usb-bandwidth-max ] && webcam="alts:128,512,1024,2048,3072 payload:max"
        options=(--no-vivid --usb-budget 6000 --uvc "$webcam" --uvc "$webcam") ;;
    usb-bandwidth-other-program)   # the first webcam streamed by another program, from its first frame
        webcam="alts:128,512,1024,2048,3072 payload:needed"
        options=(--no-vivid --usb-budget 6000 --uvc "$webcam" --uvc "$webcam" --pre "v4l2-ctl -d \
/dev/video0 -v width=640,height=480,pixelformat=YUYV --stream-mmap >/dev/null 2>&1 &
            echo \$! > /tmp/other-program.pid
            /usr/bin/python3 '$helpers/frames-taken.py' /dev/video0 1") ;;
    together-unplugged) options=(--no-vivid --uvc '' --uvc '' --uvc-unplug 2:f30) ;;
    # Read on for minutes: a webcam whose frames stop for 15 s once it has sent 400 (after the
    # trial and the reads that follow it, a few seconds into the long read), and one pulled out
    # once it has sent 400 and plugged in again 20 s later (longer than a stall: the kernel's
    # lines of its going are still told when it comes back).
    long-stall) options=(--no-vivid --uvc '' --uvc-stall 1:400:15) ;;
    long-interrupted) options=(--no-vivid --uvc '' --uvc-stall 1:400:30) ;;
    long-replug) options=(--no-vivid --uvc '' --uvc-unplug f400 --uvc-replug 20) ;;
    wine-second-camera)   # vivid's test pattern 7 is plain red
        options=(--vivid 'n_devs=2 node_types=0x1,0x1' --ctrl 1:test_pattern=7
                 --screenshot-window Preview) ;;
    wine-dead-camera) options=(--xvfb --ctrl 0:percentage_of_dropped_buffers=100) ;;
    dead-camera) options=(--ctrl 0:percentage_of_dropped_buffers=100) ;;
    dropped-frames) options=(--ctrl 0:percentage_of_dropped_buffers=50) ;;
    device-not-listed) options=(--vivid 'node_types=0x1 num_inputs=1 input_types=0') ;;   # one camera
    # Virtual cameras (v4l2loopback) as OBS sets them up, with and without a program feeding them.
    loopback-unfed-obs)
        options=(--no-vivid --loopback 'exclusive_caps=1 card_label="OBS Virtual Camera"') ;;
    loopback-unfed) options=(--no-vivid --loopback 'exclusive_caps=0') ;;
    loopback-jpeg)   # one picture, encoded alike each time: a buffer the feed overwrites while
                     # the tool decodes it (v4l2loopback's ring is shared) gets the same bytes
        options=(--no-vivid --loopback 'exclusive_caps=1' --feed "gst-launch-1.0 -q videotestsrc \
            num-buffers=1 ! video/x-raw,width=1280,height=720,framerate=10/1 ! imagefreeze \
            is-live=true ! jpegenc ! capssetter caps=image/jpeg,parsed=true ! \
            v4l2sink device=/dev/video0 sync=false") ;;
    loopback-mjpeg)
        options=(--no-vivid --loopback 'exclusive_caps=1' --feed "ffmpeg -hide_banner \
            -loglevel error -re -f lavfi -i testsrc2=size=1280x720:rate=30 -c:v mjpeg -q:v 5 \
            -f v4l2 /dev/video0") ;;
    loopback-feed-stops)   # a feed that the scenario stops once the tool has read 10 frames
        options=(--no-vivid --loopback 'exclusive_caps=1' --feed "echo \$\$ > /tmp/feed.pid && \
            exec gst-launch-1.0 -q videotestsrc is-live=true ! video/x-raw,format=YUY2,width=640,\
height=480,framerate=5/1 ! v4l2sink device=/dev/video0") ;;
    wine-unplugged) options=(--xvfb --ctrl f10@0:disconnect=1) ;;
    # A USB webcam that the kernel's uvcvideo drives, and its metadata node beside it.
    uvc-unplugged) options=(--no-vivid --uvc '' --uvc-unplug f20) ;;   # its cable pulled mid-trial
    uvc-narrow-link) options=(--no-vivid --uvc 'maxpacket:1024') ;;   # 8 MB/s for 18 MB/s of YUYV
    uvc-unbound)   # plugged in, but its driver let go of it
        options=(--no-vivid --uvc '' --pre 'echo -n 1-1:1.0 > /sys/bus/usb/drivers/uvcvideo/unbind') ;;
    work-uvc) options=(--no-vivid --uvc '' --xvfb) ;;   # its preview slower than its frames
    uvc-by-id) options=(--no-vivid --uvc '' --udev) ;;   # udev makes the /dev/v4l links
    uvc-* | wine-uvc | controls-uvc) options=(--no-vivid --uvc '') ;;
    # A laptop's infrared camera, its format GUID Windows Hello's (KSMEDIA_L8_IR).
    wine-infrared) options=(--no-vivid --uvc 'ir:640x360@30 name:"Integrated IR Camera"') ;;
    # A laptop's colour webcam beside its infrared camera, and a thermal and a depth camera, each
    # a USB camera of its own as their makers build them.
    kinds) options=(--no-vivid --uvc 'yuyv:640x480 name:"Integrated Camera"'
                    --uvc 'ir:640x360@30 name:"Integrated IR Camera"'
                    --uvc 'y16:160x120@9 name:"Thermal Camera"' --uvc 'z16:640x480 name:"Depth Camera"') ;;
    controls | controls-interrupted | controls-sigint-ignored | wine-controls)   # one webcam
        options=(--vivid 'node_types=0x1 num_inputs=1 input_types=0') ;;
    default-without-v4l2src)   # GStreamer without gstreamer1.0-plugins-good's camera element
        plugins=$(mktemp -d /var/tmp/webcam-check-gst.XXXXXX)
        staged+=("$plugins")
        for plugin in "$(pkg-config --variable=pluginsdir gstreamer-1.0)"/*.so; do
            [ "$(basename "$plugin")" = libgstvideo4linux2.so ] || ln -s "$plugin" "$plugins/"
        done
        options=(--env "GST_PLUGIN_SYSTEM_PATH_1_0=$plugins") ;;
    python-everywhere)   # a relative folder first on the PATH holding a python3, told and
        # passed over; pyenv's shim for python3, whose version the folder's .python-version names
        # (a venv without cv2; pyenv's global one is the system's); a python before it whose
        # GStreamer finds no v4l2src; the system's Python with Debian's cv2; another venv named
        # with --python by a path relative to the folder run from, which holds a cv2.py that
        # would say "shadow"
        project=$helpers/python-project
        options=(--pre "/usr/bin/python3 -m venv --without-pip /tmp/pyenv/versions/3.9.18 &&
                        mkdir -p /tmp/pyenv/shims && echo system > /tmp/pyenv/version &&
                        printf '#!/bin/sh\\nexec /usr/bin/python3 \"\$@\"\\n' > /tmp/pyenv/shims/python3 &&
                        cp /tmp/pyenv/shims/python3 /tmp/pyenv/shims/python &&
                        chmod +x /tmp/pyenv/shims/python3 /tmp/pyenv/shims/python &&
                        echo 3.9.18 > '$project/.python-version' &&
                        printf '#!/bin/sh\\nexit 1\\n' > '$project/python3' && chmod +x '$project/python3' &&
                        /usr/bin/python3 -m venv --without-pip '$project/named-venv'"
                 --cwd "$project"
                 --env "PATH=.:$helpers/python-wrappers:/tmp/pyenv/shims:/usr/local/bin:/usr/bin:/bin") ;;
esac

out=$(mktemp -d "${TMPDIR:-/tmp}/webcam-check-e2e.XXXXXX")
command=("$tool")
# A Windows program reaches the results directory through wine's drive Z:.
outArgument=$out
case $tool in *.exe) outArgument=Z:$out ;; esac
if [ -f "$here/$name.args" ]; then
    while IFS= read -r arg; do command+=("${arg//@OUT@/$outArgument}"); done < "$here/$name.args"
fi
# A user outside the group video, as a distribution sets the camera up.
[ "$name" = no-permission ] && command=(setpriv --reuid=65534 --regid=65534 --clear-groups "${command[@]}")
[ ! -f "$here/$name.order" ] || command=(sh -c 'exec "$@" 2>&1' sh "${command[@]}")
case $tool in
    *.exe)
        prefix=${WEBCAM_CHECK_WINEPREFIX:?the wine prefix for the VM}
        command=(env "WINEPREFIX=$prefix" WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
                 HOME=/root wine "${command[@]}") ;;
esac

# Stopped with Ctrl+C's signal the moment it changes brightness, contrast, saturation or hue:
# it must put the setting back.
[ "$name" = controls-interrupted ] && command=(/usr/bin/python3 "$helpers/interrupt-on-change.py"
    /dev/video0 0x980900,0x980901,0x980902,0x980903 -- "${command[@]}")
# Started as a script's background job starts it, with SIGINT ignored: Ctrl+C's signal, sent
# the moment a setting changes, must change nothing, and the settings come back as they were.
[ "$name" = controls-sigint-ignored ] && command=(/usr/bin/python3 "$helpers/interrupt-on-change.py"
    /dev/video0 0x980900,0x980901,0x980902,0x980903 -- sh -c 'trap "" INT; exec "$@"' sh
    "${command[@]}")
# The window's picture taken once it shows both cameras (vivid's red beside its bars), however
# long a busy machine takes to draw them.
[ "$name" = together-preview ] && command=(sh -c 'exec /usr/bin/python3 "$0" Preview \
    "$VCAM_OUT/screenshot-window.png" 1 3 -- "$@"' "$helpers/window-shows.py" "${command[@]}")
# The listing, then each camera that is not a colour one tried, one run after the other.
[ "$name" = kinds ] && command=(sh "$helpers/kinds-runs.sh" "${command[@]}")
# Read on with standard error a terminal (tmux), 40 columns wide, then 80 once the first read
# failed, as the stall goes on: one progress row at any moment, counting the seconds without a
# frame.
[ "$name" = long-stall ] && command=(/usr/bin/python3 "$helpers/in-tmux.py"
    'a read of camera 0 failed' -- "${command[@]}")
# Ctrl+C's signal 2 s into the stall, while the long read's read waits for a frame: it ends at
# once, the stall told as it stood, not when OpenCV's 10 s wait ran out.
[ "$name" = long-interrupted ] && command=(/usr/bin/python3 "$helpers/signal-in-stall.py"
    /dev/video0 'reading camera 0 on for' 30 2 INT -- "${command[@]}")
# Ended with SIGTERM once the camera came back: the summary so far, and exit status 143. As
# its long read begins, after the step that opened the camera through GStreamer, the tool holds
# none of the camera's node that a library left behind.
[ "$name" = long-replug ] && command=(/usr/bin/python3 "$helpers/signal-on-line.py"
    --held 'reading camera 0 on for' TERM 'came back' -- "${command[@]}")
# Ended with Ctrl+C's signal, which wine hands the Windows tool as a console event, once the
# long read has begun (it says first that Windows keeps no kernel log to read): the summary so
# far, and exit status 130.
[ "$name" = wine-long-read ] && command=(/usr/bin/python3 "$helpers/signal-on-line.py" INT
    'kernel.s log cannot be read' -- "${command[@]}")
# The feed stops once the tool has taken 10 frames, however fast or slow it reads.
[ "$name" = loopback-feed-stops ] && command=(/usr/bin/python3 "$helpers/frames-taken.py"
    /dev/video0 10 --stop /tmp/feed.pid -- "${command[@]}")
# The other program stops streaming before the harness stops the webcams: a gadget that went
# away under an open stream has crashed the emulated USB controller (a list corrupted in its
# endpoint disable) and hung the guest.
[ "$name" = usb-bandwidth-other-program ] && command=(sh -c '"$@"; status=$?
    other=$(cat /tmp/other-program.pid); kill "$other"; tail --pid="$other" -f /dev/null
    exit $status' sh "${command[@]}")
# Once the tool has ended, the lines it names (and those of every remedy) are made into programs
# and run against the camera: each must read its 20 frames and exit 0.
# Then the tool reads it at 2 s of work a frame, its lines told after "at 2 s: ".
[ "$name" = work-uvc ] && command=(sh -c 'runner=$0 programs=$1; shift
    "$@" 2> "$VCAM_OUT/tool.err"; status=$?; cat "$VCAM_OUT/tool.err" >&2
    sh "$runner" "$programs" "$VCAM_OUT/tool.err" >&2 || status=1
    "$1" --device 0 --no-preview --work 2s 2>&1 >/dev/null | sed "s/^/at 2 s: /" >&2
    exit $status' "$helpers/printed/run-printed.sh" "$printedLines" "${command[@]}")
if [ -f "$here/$name.keeps" ]; then
    command=(sh -c 'node=$0; settings() { v4l2-ctl -d "$node" --list-ctrls | grep -v -e volatile -e read-only -e has-payload; }
        settings > "$VCAM_OUT/settings-before"; "$@"; status=$?
        settings > "$VCAM_OUT/settings-after"; exit $status' "$(cat "$here/$name.keeps")"
             "${command[@]}")
fi

# The Pythons a program would run are asked only where the scenario is about them: each takes
# seconds to import OpenCV in the VM.
case $name in python-*) ;; *) options+=(--env WEBCAM_CHECK_PYTHONS=) ;; esac
stdin=/dev/null
[ ! -f "$here/$name.in" ] || stdin=$here/$name.in
runInVm() {
    status=0
    "$vcam" --quiet --timeout 240 --stdin "$stdin" --out "$out" --cwd / "${options[@]}" \
        -- "${command[@]}" >/dev/null || status=$?
}
runInVm
# The guest has now and then ended during the harness's own teardown, after the command had
# ended and before it wrote the exit status: as it stopped the USB webcams, its 9p shares
# answered EIO (an exec from the root, a write of its log). The tool's result never came back,
# so the scenario runs once more, its first results kept beside the new ones.
if [ "$status" = 125 ] && [ ! -f "$out/rc" ] && grep -q '^cmd_end ' "$out/timing" 2>/dev/null; then
    echo "--- the guest ended before the harness wrote the exit status; running it once more" \
         "(the first run's results in $out.lost)"
    mv "$out" "$out.lost"
    mkdir -m 700 "$out"
    runInVm
fi

echo "--- standard error of the tool"
cat "$out/stderr" 2>/dev/null || true
echo "--- the tool ran $(awk '$1 == "cmd_start" { s = $2 } $1 == "cmd_end" { e = $2 }
                          END { printf "%.1f", e - s }' "$out/timing" 2>/dev/null) s in the VM"
echo "--- exit status $status (harness results in $out)"
expected=0
[ ! -f "$here/$name.status" ] || expected=$(cat "$here/$name.status")
[ "$status" = "$expected" ] || { echo "FAIL: exit status $status, expected $expected"; exit 1; }
tr -d '\r' < "$out/stdout" > "$out/stdout.lf"
tr -d '\r' < "$out/stderr" > "$out/stderr.lf"
if [ -f "$here/$name.out" ]; then
    diff -u "$here/$name.out" "$out/stdout.lf" || { echo "FAIL: standard output differs"; exit 1; }
fi
if [ -f "$here/$name.json" ]; then
    echo "--- standard output"
    cat "$out/stdout.lf"
    "$here/../validate-json.py" "$here/../../doc/webcam-check-report.schema.json" "$out/stdout.lf" ||
        { echo "FAIL: standard output is not a report valid against the schema"; exit 1; }
    /usr/bin/python3 - "$out/stdout.lf" "$here/$name.json" <<'CHECK' || exit 1
import json, sys
report = json.load(open(sys.argv[1]))
for expression in open(sys.argv[2]).read().splitlines():
    if expression.strip() and not eval(expression, {"report": report}):
        sys.exit(f"FAIL: the report does not hold: {expression}")
CHECK
fi
if [ -f "$here/$name.order" ]; then
    echo "--- standard output and standard error, as written"
    cat "$out/stdout.lf"
    awk 'NR == FNR { patterns[++n] = $0; next }
         k < n && $0 ~ patterns[k + 1] { k++ }
         { last = $0 }
         END {
             if (k < n) { print "FAIL: no line in order matches: " patterns[k + 1]; exit 1 }
             if (last !~ patterns[n]) { print "FAIL: the last line is not: " patterns[n]; exit 1 }
         }' "$here/$name.order" "$out/stdout.lf" || exit 1
fi
if [ -f "$here/$name.keeps" ]; then
    echo "--- settings of $(cat "$here/$name.keeps") before and after the run"
    cat "$out/settings-before"
    diff -u "$out/settings-before" "$out/settings-after" ||
        { echo "FAIL: a setting was left changed"; exit 1; }
    [ -s "$out/settings-before" ] || { echo "FAIL: no settings were read"; exit 1; }
fi
if [ -f "$here/$name.err" ]; then
    while IFS= read -r pattern; do
        case $pattern in
            !*) ! grep -qE "${pattern#!}" "$out/stderr.lf" ||
                    { echo "FAIL: a line of standard error matches: ${pattern#!}"; exit 1; } ;;
            =*) ! grep -vqE "${pattern#=}" "$out/stderr.lf" ||
                    { echo "FAIL: a line of standard error does not match: ${pattern#=}:"
                      grep -vE "${pattern#=}" "$out/stderr.lf" | head -3; exit 1; } ;;
            *) grep -qE "$pattern" "$out/stderr.lf" ||
                    { echo "FAIL: no line of standard error matches: $pattern"; exit 1; } ;;
        esac
    done < "$here/$name.err"
fi
# Whatever the scenario, each Python line the tool wrote is Python.
/usr/bin/python3 "$here/python-lines.py" "$out/stderr.lf" || exit 1

if [ -f "$here/$name.report" ]; then
    kept=$PWD/e2e-reports
    mkdir -p "$kept"
    [ -f "$out/report.html" ] || { echo "FAIL: no report was written"; exit 1; }
    cp "$out/report.html" "$kept/$name.html"
    echo "--- the report, $(wc -c < "$out/report.html") bytes, in Chromium"
    checks=()
    while IFS= read -r line; do checks+=("${line%% *}" "${line#* }"); done < "$here/$name.report"
    /usr/bin/python3 "$here/check-report.py" "$kept/$name.html" "$kept/$name.png" "${checks[@]}" ||
        exit 1
fi

# Counts the large areas of one colour in IMAGE that CONDITION (awk, on r g b) accepts.
colourAreasOf() {
    local image=$1 condition=$2
    local functions='
        function max(x, y, z) { return x > y ? (x > z ? x : z) : (y > z ? y : z) }
        function min(x, y, z) { return x < y ? (x < z ? x : z) : (y < z ? y : z) }'
    convert "$image" -format %c histogram:info:- |
        sed -nE 's/^ *([0-9]+): *\( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/p' |
        awk "$functions"'
             { r = $2; g = $3; b = $4; if ($1 > 5000 && ('"$condition"')) n++ }
             END { print n + 0 }'
}
colourAreas() { colourAreasOf "$out/screenshot-window.png" "$1"; }
saturated='max(r, g, b) - min(r, g, b) > 100'

case $name in
    preview | wine-preview)
        # vivid's default test pattern is colour bars: several large areas of strongly
        # saturated colour, where an empty window holds none.
        bars=$(colourAreas "$saturated")
        echo "--- saturated colour areas in the preview: $bars"
        [ "$bars" -ge 4 ] || { echo "FAIL: the preview shows no camera image"; exit 1; }
        ;;
    wine-second-camera)
        isRed='r > 200 && g < 60 && b < 60'
        red=$(colourAreas "$isRed")
        others=$(colourAreas "$saturated && !($isRed)")
        echo "--- red areas in the preview: $red, other saturated areas: $others"
        [ "$red" -ge 1 ] && [ "$others" = 0 ] ||
            { echo "FAIL: the preview does not show the second camera's plain red"; exit 1; }
        ;;
    together-preview)
        # Both cameras side by side in one window: the first's colour bars, the second's red.
        isRed='r > 200 && g < 60 && b < 60'
        red=$(colourAreas "$isRed")
        bars=$(colourAreas "$saturated && !($isRed)")
        width=$(identify -format %w "$out/screenshot-window.png")
        echo "--- the preview: $width pixels wide, red areas: $red, other saturated areas: $bars"
        [ "$red" -ge 1 ] && [ "$bars" -ge 3 ] ||
            { echo "FAIL: the preview does not show both cameras"; exit 1; }
        [ "$width" = 1280 ] || { echo "FAIL: the preview is not two 640-pixel frames wide"; exit 1; }
        ;;
    kinds)
        # Each run's document valid, and holding each camera's kind and what was proven of it.
        for document in list infrared thermal depth; do
            "$here/../validate-json.py" "$here/../../doc/webcam-check-report.schema.json" \
                "$out/$document.json" ||
                { echo "FAIL: $document.json is not a report valid against the schema"; exit 1; }
        done
        /usr/bin/python3 - "$out" <<'CHECK' || exit 1
import json, sys
read = lambda name: json.load(open(f"{sys.argv[1]}/{name}.json"))
kinds = {d["index"]: d.get("kind") for d in read("list")["devices"]}
def values(name):
    found = [f["facts"] for f in read(name)["trial"]["findings"] if f["id"] == "kind.values"]
    return found[0] if found else {}
depth = [f["facts"] for f in read("depth")["trial"]["findings"] if f["id"] == "open.format-not-read"]
checks = {
    "the listing's kinds": [kinds[k] for k in (0, 2, 4, 6)] == ["colour", "infrared", "thermal", "depth"],
    "infrared proven": values("infrared").get("proven") and values("infrared")["own"]["type"] == "CV_8UC1",
    "thermal proven": values("thermal").get("proven") and values("thermal")["own"]["bits"] == 16
                      and values("thermal")["own"]["highest"] > 255,
    "the colour camera named": values("infrared").get("colourCameras") == [0],
    "what a program naming no back end gets": [f["facts"].get("type") for f in
        read("thermal")["trial"]["findings"] if f["id"] == "default.backend"] == ["CV_8UC1"],
    "depth explained": read("depth")["trial"]["kind"] == "depth" and len(depth) == 1
                       and [o["fourcc"] for o in read("depth")["trial"]["offers"]] == ["Z16"],
}
for what, held in checks.items():
    if not held:
        sys.exit(f"FAIL: the documents do not hold: {what}")
CHECK
        ;;
    wine-device-json)
        # The Windows tool encodes the snapshot itself (its OpenCV has no PNG encoder).
        size=$(identify -format %wx%h "$out/snapshot.png")
        echo "--- the snapshot: $size"
        [ "$size" = 640x480 ] || { echo "FAIL: the snapshot is $size, not 640x480"; exit 1; }
        ;;
    json-snapshot)
        # The last frame the camera gave, as vivid draws it: 640x480 colour bars.
        size=$(identify -format %wx%h "$out/snapshot.png")
        bars=$(colourAreasOf "$out/snapshot.png" "$saturated")
        echo "--- the snapshot: $size, saturated colour areas: $bars"
        [ "$size" = 640x480 ] || { echo "FAIL: the snapshot is $size, not 640x480"; exit 1; }
        [ "$bars" -ge 4 ] || { echo "FAIL: the snapshot shows no colour bars"; exit 1; }
        ;;
esac
rm -rf "$out"
echo "PASS: $name"
