// What the platform decides and knows for the capture trial.
#pragma once

#include <memory>
#include <string>

namespace cv {
class VideoCapture;
}

// The capture library's back end whose camera numbering the device list follows.
int cameraApi();

// Whether a preview window can be shown here without the window library ending the process.
bool previewPossible();

// Releases the device; false when its driver did not let go in reasonable time, in which
// case the release goes on in the background, sharing `capture`.
bool releaseCamera(const std::shared_ptr<cv::VideoCapture>& capture);
