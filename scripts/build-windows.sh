#!/usr/bin/env bash
# Cross-builds the Windows tool, build-windows/webcam-check.exe, with mingw-w64 and an
# OpenCV for Windows built once from Debian's source package, and packs its release zip,
# build-windows/webcam-check-VERSION-windows-x64.zip. With --test, runs the Windows tests
# under wine instead of packing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-packages.sh cmake make g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    googletest nlohmann-json3-dev wine wine64 dpkg-dev xz-utils patch
opencv=$(scripts/windows-opencv.sh)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DOpenCV_DIR="$opencv/lib/cmake/opencv4" -DWARNINGS_AS_ERRORS=ON >&2
cmake --build build-windows -j "$(nproc)" >&2
if [ "${1:-}" = --test ]; then
    cd build-windows
    exec ctest --output-on-failure
fi
cd build-windows
rm -f webcam-check-*.zip
cpack -G ZIP >&2
echo "built $PWD/webcam-check.exe and $PWD/$(ls webcam-check-*.zip)" >&2
