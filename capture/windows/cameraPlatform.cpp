// The capture trial's platform choices on Windows: DirectShow cameras, Win32 windows.
#include <objbase.h>
// after objbase.h, which brings windows.h
#include <io.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <opencv2/videoio.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/modeRead.h"
#include "devices/machineIdentity.h"

namespace {

// Long enough for any camera that stops at all. Stopping a DirectShow graph waits for the
// capture filter's streaming thread, and a driver may never let that thread go (wine's V4L2
// filter waits in it for a frame that never comes).
constexpr std::chrono::seconds releaseWait{5};

}  // namespace

// OpenCV tries Media Foundation first, which numbers the cameras its own way.
int cameraApi() { return cv::CAP_DSHOW; }

// DirectShow rebuilds its graph for each change: a rate set rebuilds it at the size set but
// without the format asked, and so does a size, so the rate comes first and the format last.
std::vector<int> modePropertyOrder() {
    return {cv::CAP_PROP_FPS, cv::CAP_PROP_FRAME_WIDTH, cv::CAP_PROP_FRAME_HEIGHT,
            cv::CAP_PROP_FOURCC};
}

// DirectShow runs the graph in open(), and again in each set() of the mode; wine's capture
// filter starts the driver's stream from its own thread meanwhile.
bool openingStartsStream() { return true; }

// Win32 reports a window it cannot create (no desktop, as in a service) as an error,
// which the trial survives, so the window is always worth trying.
bool previewPossible() { return true; }

bool releaseCamera(const std::shared_ptr<cv::VideoCapture>& capture) {
    return finishWithin(releaseWait,
                        [capture] { onCameraThread([&capture] { capture->release(); }); });
}

const char* platformName() { return "windows"; }

std::string systemDescription() {
    const std::string version = machineIdentity().osVersion;
    return version.empty() ? "Windows" : "Windows " + version;
}

void onCameraThread(const std::function<void()>& work) {
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    try {
        work();
    } catch (...) {
        if (com) CoUninitialize();
        throw;
    }
    if (com) CoUninitialize();
}

const char* openCvOrigin() { return "built-in"; }

// OpenCV, linked into the tool, reads its variables with the C runtime's getenv: the runtime's
// own copy of the environment is the one to change. An empty value unsets a variable there.
std::optional<std::string> setEnvironment(const std::string& name,
                                          const std::optional<std::string>& value) {
    const char* before = std::getenv(name.c_str());
    std::optional<std::string> was;
    if (before != nullptr) was = before;
    _putenv_s(name.c_str(), value ? value->c_str() : "");
    return was;
}

// Windows runs Ctrl+C's handler on a thread of its own: no wait is cut short by it.
void steerStopSignalsAway(bool) {}

void interruptWait(std::thread&, int) {}

std::optional<long long> residentKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return std::nullopt;
    return static_cast<long long>(counters.WorkingSetSize / 1024);
}

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::string cameraNode(int deviceIndex) {
    (void)deviceIndex;
    return {};
}

std::vector<int> descriptorsOf(const std::string&) { return {}; }

void letGoOfDescriptor(int) {}
