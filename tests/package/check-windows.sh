#!/usr/bin/env bash
# Builds the Windows release zip from a build tree and checks it: the .exe and its text,
# nothing else; the .exe imports only DLLs that Windows itself has (those of wine's
# system32 in WINEPREFIX); and, unpacked, it runs.
# Usage: check-windows.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$1"
fail() { echo "FAIL: $*"; exit 1; }

rm -f webcam-check-*.zip
cpack -G ZIP >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
zip=$(ls webcam-check-*.zip)
unpacked=$(mktemp -d /var/tmp/webcam-check-zip.XXXXXX)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/$zip")
contents=$(cd "$unpacked" && find . -type f | sort)
echo "--- $zip:" $contents
top=${zip%.zip}
[ "$contents" = "$(printf './%s/README.txt\n./%s/webcam-check.exe' "$top" "$top")" ] ||
    fail "the zip holds other files than the .exe and README.txt"

exe=$unpacked/$top/webcam-check.exe
system32=${WINEPREFIX:?}/drive_c/windows/system32
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p'); do
    echo "imports $dll"
    find "$system32" -maxdepth 1 -iname "$dll" | grep -q . || fail "$dll is not a Windows DLL"
done

"$here/wine/no-devices.sh" "$exe"
echo "PASS: $zip"
