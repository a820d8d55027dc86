#!/usr/bin/env bash
# Builds the Windows release zip from a build tree and checks it: the .exe, its text, the
# licence and the licence texts of what the .exe links, nothing else; the .exe imports only
# DLLs that Windows itself has (those of wine's system32 in WINEPREFIX); and, unpacked, it runs.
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
expected=$(printf "./$top/%s\n" LICENSE README.txt THIRD-PARTY-NOTICES.txt webcam-check.exe)
[ "$contents" = "$expected" ] || fail "the zip does not hold exactly: $expected"
cmp -s "$unpacked/$top/LICENSE" "$here/../LICENSE" || fail "LICENSE is not the project's licence"
grep -q 'Apache License' "$unpacked/$top/LICENSE" || fail "LICENSE is not the Apache License"
# Each statically linked part's own licence text, by a line that only that text has.
notices=$unpacked/$top/THIRD-PARTY-NOTICES.txt
for marker in '^==== OpenCV 4' 'Apache License' '^==== The mingw-w64 runtime' \
        'mingw-w64-libraries/winpthreads' 'GCC RUNTIME LIBRARY EXCEPTION' '^==== zlib' \
        'Jean-loup Gailly and Mark Adler'; do
    grep -q "$marker" "$notices" || fail "THIRD-PARTY-NOTICES.txt lacks $marker"
done

exe=$unpacked/$top/webcam-check.exe
system32=${WINEPREFIX:?}/drive_c/windows/system32
for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p'); do
    echo "imports $dll"
    find "$system32" -maxdepth 1 -iname "$dll" | grep -q . || fail "$dll is not a Windows DLL"
done

"$here/wine/no-devices.sh" "$exe"
echo "PASS: $zip"
