#!/usr/bin/env bash
# Runs the built tool in a VM whose kernel has the virtual camera driver (vivid) loaded,
# feeds it the scenario's typed input and compares the whole standard output.
# Usage: scenario.sh RUN_IN_VM TOOL NAME   (NAME.in and NAME.out lie beside this script)
# Exit status 77 means skipped: no VM harness here, or not root.
set -euo pipefail
vcam=$1 tool=$2 name=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ -x "$vcam" ] || { echo "skipped: no VM harness at $vcam"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "skipped: the VM harness runs as root"; exit 77; }

# The guest mounts a tmpfs of its own on /tmp, so what it runs must lie elsewhere.
underTmp() { case "$(realpath -m "$1")/" in /tmp/*) return 0 ;; esac; return 1; }
if underTmp "$vcam" || underTmp "$tool"; then
    stage=$(mktemp -d /var/tmp/webcam-check-e2e.XXXXXX)
    trap 'chmod -R u+w "$stage"; rm -rf "$stage"' EXIT
    cp -r "$(dirname "$vcam")" "$stage/vcam"
    cp "$tool" "$stage/"
    vcam=$stage/vcam/$(basename "$vcam") tool=$stage/$(basename "$tool")
fi

options=()
case $name in
    preview) options=(--screenshot-window Preview) ;;   # implies an X display
    no-camera) options=(--no-vivid) ;;
    streamon-error) options=(--ctrl 0:inject_vidioc_streamon_error=1) ;;
esac

out=$(mktemp -d "${TMPDIR:-/tmp}/webcam-check-e2e.XXXXXX")
status=0
"$vcam" --quiet --timeout 240 --stdin "$here/$name.in" --out "$out" --cwd / "${options[@]}" \
    -- "$tool" >/dev/null || status=$?

echo "--- standard error of the tool"
cat "$out/stderr" 2>/dev/null || true
echo "--- exit status $status (harness results in $out)"
[ "$status" = 0 ] || { echo "FAIL: exit status $status, expected 0"; exit 1; }
diff -u "$here/$name.out" "$out/stdout" || { echo "FAIL: standard output differs"; exit 1; }

if [ "$name" = preview ]; then
    # vivid's test pattern is colour bars: a camera image holds several large areas of
    # strongly saturated colour, where an empty window holds none.
    bars=$(convert "$out/screenshot-window.png" -format %c histogram:info:- |
        sed -nE 's/^ *([0-9]+): *\( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/p' |
        awk '{ max = $2; if ($3 > max) max = $3; if ($4 > max) max = $4
               min = $2; if ($3 < min) min = $3; if ($4 < min) min = $4
               if (max - min > 100 && $1 > 5000) n++ }
             END { print n + 0 }')
    echo "--- saturated colour areas in the preview: $bars"
    [ "$bars" -ge 4 ] || { echo "FAIL: the preview shows no camera image"; exit 1; }
fi
rm -rf "$out"
echo "PASS: $name"
