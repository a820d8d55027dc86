#!/usr/bin/env bash
# Builds the Debian package, build-package/webcam-check_VERSION_ARCH.deb, and prints its path.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-packages.sh dpkg-dev file   # dpkg-shlibdeps computes the dependencies
scripts/setup.sh build-package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cd build-package
rm -f webcam-check_*.deb
cpack -G DEB >&2
echo "$PWD/$(ls webcam-check_*.deb)"
