// The way that works for cameras of a media-controller pipeline: libcamera, read through
// OpenCV's GStreamer back end, tried in a helper process that may crash or hang.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

// How a helper process ended, and what it wrote on standard output.
struct HelperResult {
    bool started = false;
    std::string output;
    int exitStatus = -1;  // when it exited
    int signal = 0;       // when a signal ended it
    bool timedOut = false;
};

// Runs `argv` (argv[0] a path) with no input and its standard error discarded, and stops it
// when it has not ended by `deadline`.
HelperResult runHelper(const std::vector<std::string>& argv, std::chrono::seconds deadline);

// What the libcamera attempt found: what was read and the pipeline to give cv::VideoCapture,
// or why it failed ("libcamera.read", "libcamera.missing", "libcamera.crashed", ...).
Findings describeLibcameraAttempt(const HelperResult& result);

// Tries the libcamera camera on the media device on `bus` ("platform:vimc"), which OpenCV
// numbers `deviceIndex`: says first how long it may take, then what it found.
void tryLibcamera(const std::string& bus, int deviceIndex, const Tell& tell);
