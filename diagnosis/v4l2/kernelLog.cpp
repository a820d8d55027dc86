// The kernel's log on Linux: /dev/kmsg, one record a read, and the names of a V4L2 camera's
// USB device in it.
#include "diagnosis/kernelLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

KernelLog openKernelLog() {
    KernelLog log;
    log.fd = ::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (log.fd < 0) {
        const int error = errno;
        log.problem = std::string("/dev/kmsg: ") + std::strerror(error);
        const std::optional<std::string> restricted =
            readAttribute("/proc/sys/kernel/dmesg_restrict");
        if (error == EPERM || error == EACCES) {
            if (restricted && *restricted == "1") log.problem += " (kernel.dmesg_restrict is 1)";
        }
        return log;
    }
    ::lseek(log.fd, 0, SEEK_END);
    return log;
}

void readKernelLog(KernelLog& log) {
    if (log.fd < 0) return;
    char record[8192];
    while (true) {
        const ssize_t got = ::read(log.fd, record, sizeof record - 1);
        if (got < 0 && errno == EPIPE) continue;  // overwritten before it was read: the next one
        if (got <= 0) return;
        if (std::optional<KernelLine> line =
                parseKernelRecord(std::string(record, static_cast<std::size_t>(got)))) {
            log.lines.push_back(std::move(*line));
        }
    }
}

void closeKernelLog(KernelLog& log) {
    if (log.fd >= 0) ::close(log.fd);
    log.fd = -1;
}

std::vector<std::string> kernelNamesOf(int deviceIndex) {
    std::error_code error;
    const fs::path device = fs::canonical(
        "/sys/class/video4linux/video" + std::to_string(deviceIndex) + "/device", error);
    if (error) return {};
    // A USB camera's node hangs on an interface ("1-1:1.0") of its device ("1-1"), which the
    // USB core and uvcvideo name in their lines ("usb 1-1: ...", "uvcvideo 1-1:1.1: ..."); the
    // blank before it keeps "11-1" out.
    if (fs::exists(device / "bInterfaceNumber", error)) {
        return {" " + device.parent_path().filename().string() + ":"};
    }
    return {" " + device.filename().string() + ":"};
}
