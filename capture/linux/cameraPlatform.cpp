// The capture trial's platform choices on Linux: V4L2 cameras, Qt windows on X11.
#include "capture/cameraPlatform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/videoio.hpp>
#include <string>

#include "capture/modeRead.h"

int cameraApi() { return cv::CAP_V4L2; }

// V4L2 restarts the stream for a format or a size, each at once (the size when both sides are
// set); the rate is asked of the driver at the size then set, and kept over later restarts.
std::vector<int> modePropertyOrder() {
    return {cv::CAP_PROP_FOURCC, cv::CAP_PROP_FRAME_WIDTH, cv::CAP_PROP_FRAME_HEIGHT,
            cv::CAP_PROP_FPS};
}

// OpenCV's V4L2 back end starts the stream at the first grab: cameras read together may all be
// opened first, and each stream starts as soon as its reader asks.
bool openingStartsStream() { return false; }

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

std::string systemDescription() {
    utsname names{};
    if (::uname(&names) != 0) return "Linux";
    return std::string(names.sysname) + " " + names.release + " (" + names.machine + ")";
}

void onCameraThread(const std::function<void()>& work) { work(); }

const char* openCvOrigin() { return "debian"; }

std::optional<std::string> setEnvironment(const std::string& name,
                                          const std::optional<std::string>& value) {
    const char* before = std::getenv(name.c_str());
    std::optional<std::string> was;
    if (before != nullptr) was = before;
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
    return was;
}

void steerStopSignalsAway(bool away) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(away ? SIG_BLOCK : SIG_UNBLOCK, &stops, nullptr);
}

void interruptWait(std::thread& thread, int signal) {
    if (signal != 0 && thread.joinable()) pthread_kill(thread.native_handle(), signal);
}

std::optional<long long> residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
    }
    return std::nullopt;
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string cameraNode(int deviceIndex) { return "/dev/video" + std::to_string(deviceIndex); }

std::vector<int> descriptorsOf(const std::string& node) {
    std::vector<int> descriptors;
    std::error_code error;
    for (std::filesystem::directory_iterator fd("/proc/self/fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(fd->path(), linkError).string();
        if (linkError || (target != node && target != node + " (deleted)")) continue;
        const std::string number = fd->path().filename().string();
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 9) {
            continue;
        }
        descriptors.push_back(std::stoi(number));
    }
    return descriptors;
}

void letGoOfDescriptor(int fd) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return;
    ::dup2(nothing, fd);
    ::close(nothing);
}
