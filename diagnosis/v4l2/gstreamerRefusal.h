// GStreamer asked again why it did not open a camera for OpenCV.
#pragma once

#include <gst/gst.h>

#include <string>

#include "diagnosis/defaultBackend.h"

// The pipeline OpenCV 4's GStreamer back end builds for camera `deviceIndex`.
std::string openCvCameraPipeline(int deviceIndex);

// What an error GStreamer posted says: the element that posted it, its words, the last line of
// its details, and the cause where its kind tells one.
BackendRefusal refusalFromError(const std::string& element, const GError& error,
                                const std::string& details);
