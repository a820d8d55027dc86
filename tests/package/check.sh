#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: dependencies on the OpenCV
# runtime the binary links (not on development packages), the installed tool's run, its
# copyright file, its manual page, and lintian without errors.
# Usage: check.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$1"
fail() { echo "FAIL: $*"; exit 1; }

rm -f webcam-check_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
deb=$(ls webcam-check_*.deb)
echo "--- $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libopencv-videoio[0-9.]*[ ,(]' <<<"$depends, " || fail "no dependency on OpenCV's videoio"
! grep -q -- '-dev\b' <<<"$depends" || fail "depends on a development package"

root=$(mktemp -d /var/tmp/webcam-check-package.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[ "$(dpkg-deb -c "$deb" | awk '$NF ~ /usr\/bin\/./' | wc -l)" = 1 ] ||
    fail "more than the tool in usr/bin"

# The libcamera helper lies where the installed tool looks for it; what it reads with is
# suggested.
[ -x "$root/usr/lib/webcam-check/webcam-check-libcamera" ] || fail "no libcamera helper"
grep -q '^- name: Build the page of the whole fleet' "$root/usr/share/webcam-check/fleet.yml" ||
    fail "no fleet playbook in usr/share/webcam-check"
grep -q 'gstreamer1.0-libcamera' <<<"$(dpkg-deb -f "$deb" Suggests)" ||
    fail "gstreamer1.0-libcamera is not suggested"

# The machine that builds has no camera: the tool says so and ends at the first Enter.
status=0
output=$(printf '\n' | "$root/usr/bin/webcam-check" 2>/dev/null) || status=$?
echo "--- the installed tool wrote: $output"
[ "$status" = 0 ] || fail "exit status $status"
if ! compgen -G '/dev/video*' >/dev/null; then
    [ "$output" = "No compatible devices were found. Press Enter to exit." ] ||
        fail "not the no-devices line"
fi

# Debian's machine-readable copyright format, naming the project's licence.
copyright=$root/usr/share/doc/webcam-check/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Apache-2.0' "$copyright" || fail "the copyright file does not name Apache-2.0"

page=$(MANPATH="$root/usr/share/man" man -w webcam-check) || fail "man does not find the page"
MANPATH="$root/usr/share/man" MANWIDTH=80 man webcam-check 2>/dev/null | grep -q -- '--snapshot FILE' ||
    fail "the manual page at $page does not render its options"

# The installed tool's report is valid against the schema the package installs.
"$root/usr/bin/webcam-check" --list --json > "$root/report.json" || fail "--list --json failed"
"$here/../validate-json.py" \
    "$root/usr/share/doc/webcam-check/webcam-check-report.schema.json" "$root/report.json" ||
    fail "the report is not valid against the installed schema"

echo "--- lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "PASS: $deb"
