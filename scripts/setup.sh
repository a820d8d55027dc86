#!/usr/bin/env bash
# Installs the Debian packages the build needs, then configures and builds the tool and,
# unless -DBUILD_TESTING=OFF is given, its tests for this machine.
# Usage: scripts/setup.sh BUILD_DIR [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$1
shift
tools=(cmake g++ make pkg-config libopencv-dev libxcb1-dev libgstreamer1.0-dev
       libcamera-dev nlohmann-json3-dev)
case " $* " in
    *" -DBUILD_TESTING=OFF "*) ;;
    # the tests, the package check, what reads libcamera's cameras in the VM scenarios, the
    # camera element of GStreamer (OpenCV's default back end reads through it, as on a Debian
    # desktop), the JSON reports' check against their schema and the browser that opens the
    # HTML reports, a user's Python with Debian's cv2 and a venv without it, what a fleet
    # runs: Ansible (and its linter) for the shipped playbook, the node exporter for the metrics,
    # and the terminal (tmux) a scenario watches the progress line in
    *) tools+=(libgtest-dev dpkg-dev file man-db lintian gstreamer1.0-libcamera libcamera-ipa
               gstreamer1.0-plugins-base gstreamer1.0-plugins-good python3-jsonschema
               chromium chromium-driver python3-selenium python3-opencv python3-venv
               ansible-core ansible-lint prometheus-node-exporter tmux) ;;
esac
scripts/install-packages.sh "${tools[@]}"
cmake -S . -B "$build" -DWARNINGS_AS_ERRORS=ON "$@" >&2
cmake --build "$build" -j "$(nproc)" >&2
