// The GStreamer pipelines a program reads a V4L2 camera through.
#pragma once

#include <string>

#include "diagnosis/cameraModes.h"

// What OpenCV's GStreamer back end runs for cv::VideoCapture(k), with the sink as it sets it
// up (one buffer, the newest kept, no waiting for the clock, BGR): for reading it elsewhere.
std::string openCvDefaultPipeline(const std::string& node);

// A pipeline that reads `node` in `mode` and whose sink keeps only the newest frame: what a
// program gives cv::VideoCapture with cv::CAP_GSTREAMER.
std::string droppingPipeline(const std::string& node, const CameraMode& mode);

// `pipeline` with the BGR caps OpenCV's back end puts on its sink, for reading it elsewhere.
std::string withOpenCvCaps(const std::string& pipeline);
