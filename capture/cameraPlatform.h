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

// "linux", "windows": the platform the tool was built for.
const char* platformName();

// Ends the process with `status` at once when a release is still under way (the library's own
// clean-up at exit would wait for that device for ever); otherwise returns `status`.
int leaveProcess(int status);
