// Puts V4L2 settings back through a descriptor of the tool's own, from a signal handler too:
// an ioctl is safe to make there.
#include "capture/settings/controlGuard.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "devices/v4l2Devices.h"

namespace {

constexpr int mostGuarded = 4;

// What the handler reads: an entry is written before the count takes it in.
volatile std::sig_atomic_t guardedCount = 0;
int guardFd = -1;
v4l2_control guarded[mostGuarded]{};

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int signalCount = sizeof stopSignals / sizeof stopSignals[0];
struct sigaction before[signalCount];

void putBackAll() {
    for (int i = guardedCount - 1; i >= 0; --i) {
        v4l2_control value = guarded[i];
        ::ioctl(guardFd, VIDIOC_S_CTRL, &value);
    }
}

extern "C" void putBackAndStop(int signal) {
    putBackAll();
    // Then stop as the signal would have stopped the process.
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void guardControl(int deviceIndex, const CameraControl& control, long long original) {
    if (guardedCount == mostGuarded) return;
    if (guardedCount == 0) {
        const std::string node = "/dev/video" + std::to_string(deviceIndex);
        guardFd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (guardFd < 0) return;
        struct sigaction handler {};
        handler.sa_handler = putBackAndStop;
        sigemptyset(&handler.sa_mask);
        for (int i = 0; i < signalCount; ++i) {
            sigaction(stopSignals[i], nullptr, &before[i]);
            // A signal the process was started to ignore (SIGINT in a script's background job)
            // stays ignored: it never stops the tool, so nothing is put back for it.
            if (before[i].sa_handler != SIG_IGN) sigaction(stopSignals[i], &handler, nullptr);
        }
    }
    guarded[guardedCount].id = static_cast<__u32>(control.id);
    guarded[guardedCount].value = static_cast<__s32>(original);
    guardedCount = guardedCount + 1;
}

bool restoreGuardedControls() {
    bool all = guardFd >= 0;
    for (int i = guardedCount - 1; i >= 0; --i) {
        v4l2_control value = guarded[i];
        all = askNode(guardFd, VIDIOC_S_CTRL, &value) == 0 && all;
    }
    return all;
}

void releaseControlGuard() {
    if (guardedCount == 0) return;
    guardedCount = guardedCount - 1;
    if (guardedCount > 0) return;
    for (int i = 0; i < signalCount; ++i) sigaction(stopSignals[i], &before[i], nullptr);
    ::close(guardFd);
    guardFd = -1;
}

int refusalOf(int deviceIndex, const CameraControl& control, long long value) {
    const std::string node = "/dev/video" + std::to_string(deviceIndex);
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    v4l2_control write{};
    write.id = static_cast<__u32>(control.id);
    write.value = static_cast<__s32>(value);
    const int error = askNode(fd, VIDIOC_S_CTRL, &write);
    ::close(fd);
    return error;
}
