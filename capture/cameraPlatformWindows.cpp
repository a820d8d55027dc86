// The capture trial's platform choices on Windows: DirectShow cameras, Win32 windows.
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <future>
#include <opencv2/videoio.hpp>
#include <thread>

#include "capture/cameraPlatform.h"

namespace {

// Long enough for any camera that stops at all.
constexpr std::chrono::seconds releaseWait{5};

// Releases that have not come back. Stopping a DirectShow graph waits for the capture
// filter's streaming thread, and a driver may never let that thread go (wine's V4L2 filter
// waits in it for a frame that never comes).
std::atomic<int> releasesUnderway{0};

}  // namespace

// OpenCV tries Media Foundation first, which numbers the cameras its own way.
int cameraApi() { return cv::CAP_DSHOW; }

// Win32 reports a window it cannot create (no desktop, as in a service) as an error,
// which the trial survives, so the window is always worth trying.
bool previewPossible() { return true; }

bool releaseCamera(const std::shared_ptr<cv::VideoCapture>& capture) {
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> done = released->get_future();
    ++releasesUnderway;
    std::thread([capture, released] {
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        try {
            capture->release();
            released->set_value();
        } catch (...) {
            released->set_exception(std::current_exception());
        }
        if (com) CoUninitialize();
        --releasesUnderway;
    }).detach();

    if (done.wait_for(releaseWait) == std::future_status::timeout) return false;
    done.get();  // what the release raised, the caller's to report
    return true;
}

const char* platformName() { return "windows"; }

int leaveProcess(int status) {
    // Everything the tool writes is flushed line by line; nothing is lost by ending here.
    if (releasesUnderway.load() > 0) std::_Exit(status);
    return status;
}
