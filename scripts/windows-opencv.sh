#!/usr/bin/env bash
# Builds OpenCV for Windows (static, mingw-w64) from Debian's own source package, once:
# the result is cached outside the work tree, keyed by version and by what it is built with.
# Media Foundation's back end is built too, with opencv-msmf-mingw.patch (mingw-w64 does
# not compile 4.6's cap_msmf.cpp as it stands; each hunk says why). Prints its install prefix.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${WEBCAM_CHECK_CACHE:-/var/cache/webcam-check}
version=4.6.0
prefix=$cache/opencv-$version-msmf-mingw-w64
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# Debian's source packages come from the same archives as its binary packages.
sources=/etc/apt/sources.list.d/webcam-check-src
if [ ! -f "$sources.sources" ] && [ ! -f "$sources.list" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            > "$sources.sources"
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$sources.list"
    fi
    apt-get update -q >&2
fi
src=$cache/src
mkdir -p "$src"
if [ ! -d "$src/opencv-$version" ]; then
    (cd "$src" && apt-get source -q --download-only opencv >&2)
    tarball=$(ls "$src"/opencv_"$version"*.orig.tar.xz 2>/dev/null | head -n 1) || true
    [ -n "$tarball" ] || { echo "Debian's opencv source is not version $version" >&2; exit 1; }
    tar xf "$tarball" -C "$src"
fi
if [ ! -f "$src/opencv-$version/.msmf-patched" ]; then
    patch -p1 -d "$src/opencv-$version" < "$here/scripts/opencv-msmf-mingw.patch" >&2
    touch "$src/opencv-$version/.msmf-patched"
fi

build=$cache/opencv-$version-msmf-mingw-w64-build
rm -rf "$build" "$prefix"
off=(WITH_MSMF_DXVA WITH_FFMPEG WITH_GSTREAMER WITH_OPENCL WITH_IPP WITH_ITT WITH_PNG WITH_JPEG
     WITH_TIFF WITH_WEBP WITH_OPENJPEG WITH_JASPER WITH_OPENEXR WITH_IMGCODEC_HDR
     WITH_IMGCODEC_SUNRASTER WITH_IMGCODEC_PXM WITH_IMGCODEC_PFM WITH_PROTOBUF WITH_QT
     WITH_GTK WITH_EIGEN WITH_LAPACK WITH_OPENMP WITH_ADE WITH_VA WITH_1394 WITH_OBSENSOR
     WITH_DIRECTX WITH_OPENCL_D3D11_NV WITH_QUIRC WITH_CAROTENE WITH_FLATBUFFERS
     BUILD_ZLIB BUILD_TESTS BUILD_PERF_TESTS BUILD_EXAMPLES BUILD_opencv_apps BUILD_JAVA
     BUILD_opencv_python3 BUILD_SHARED_LIBS CV_TRACE OPENCV_GENERATE_PKGCONFIG)
offFlags=()
for option in "${off[@]}"; do offFlags+=("-D$option=OFF"); done
cmake -S "$src/opencv-$version" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_LIST=core,imgproc,imgcodecs,videoio,highgui \
    -DWITH_DSHOW=ON -DWITH_MSMF=ON -DWITH_WIN32UI=ON "${offFlags[@]}" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >&2  # static: no zlib1.dll beside the .exe
cmake --build "$build" -j "$(nproc)" >&2
cmake --install "$build" >&2
rm -rf "$build"
touch "$prefix/.complete"
echo "$prefix"
