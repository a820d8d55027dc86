// Opens and asks a V4L2 node the way OpenCV's V4L2 back end does.
#include "diagnosis/v4l2/nodeProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "devices/v4l2Devices.h"

int probeNode(const std::filesystem::path& node, v4l2_capability* caps) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = askNode(fd, VIDIOC_QUERYCAP, caps);
    if (error == 0 && capturesVideo(*caps)) {
        v4l2_format format{};
        format.type = captureBufferType(*caps);
        error = askNode(fd, VIDIOC_G_FMT, &format);
        // Another program's stream makes the driver refuse any change of format.
        if (error == 0) error = askNode(fd, VIDIOC_S_FMT, &format);
    }
    ::close(fd);
    return error;
}

std::filesystem::path nodePath(const std::filesystem::path& root, int index) {
    return root / ("dev/video" + std::to_string(index));
}
