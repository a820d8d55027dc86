// The world the long read meets outside tests: the tool's back end, the cameras found again by
// what stays the same, the steady clock, Ctrl+C and SIGTERM.
#include <chrono>
#include <opencv2/videoio.hpp>
#include <thread>

#include "capture/cameraPlatform.h"
#include "capture/longRead/longRead.h"
#include "capture/longRead/stopSignals.h"
#include "capture/modeRead.h"
#include "devices/cameraIdentity.h"

LongReadWorld cameraWorld() {
    LongReadWorld world;
    world.open = [](int index) { return openCamera(index, cameraApi()); };
    world.identify = cameraIdentity;
    world.whereNow = findCamera;
    world.now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    // Waits in short steps, so that Ctrl+C is not kept waiting.
    world.pause = [](double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (stopSignal() == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    world.stopAsked = [] { return stopSignal() != 0; };
    // The signal reaches whichever thread does not block it, often one of the libraries': it is
    // sent on to each reader, whose wait for a frame it ends.
    world.interrupt = [](std::thread& reader) { interruptWait(reader, stopSignal()); };
    world.memoryKb = residentKilobytes;
    return world;
}

bool opensByPath(const std::string& path) {
    cv::VideoCapture capture(path, cameraApi());
    if (!capture.isOpened()) return false;
    cv::Mat frame;
    const bool read = capture.grab() && capture.retrieve(frame) && !frame.empty();
    capture.release();
    return read;
}
