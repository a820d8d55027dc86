// The capture trial's platform choices on Linux: V4L2 cameras, Qt windows on X11.
#include <xcb/xcb.h>

#include <cstdlib>
#include <opencv2/videoio.hpp>
#include <string>

#include "capture/cameraPlatform.h"

int cameraApi() { return cv::CAP_V4L2; }

// Qt aborts the process when it cannot reach its display, so ask the X server first.
bool previewPossible() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr) {
        const std::string name = platform;
        if (name == "offscreen" || name == "minimal") return true;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// Releasing a V4L2 device unmaps its buffers and closes it: nothing there waits.
bool releaseCamera(const std::shared_ptr<cv::VideoCapture>& capture) {
    capture->release();
    return true;
}

const char* platformName() { return "linux"; }

int leaveProcess(int status) { return status; }
