// Says why a capture node of a media-controller pipeline gives OpenCV no frames.
#include "diagnosis/mediaPipelineV4l2.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "devices/v4l2Devices.h"

namespace fs = std::filesystem;

namespace {

// Media devices are numbered as video nodes are; a machine has a handful at most.
constexpr int highestMediaIndex = 99;

// "/dev/media0, driver vimc, model VIMC MDEV" for the media device on `bus`; empty if none.
std::string mediaDeviceOn(const fs::path& root, const std::string& bus, const MediaProbe& probe) {
    // A media device that reports no bus reads as an empty string too, so without this check an
    // empty `bus` would match it and name an unrelated device.
    if (bus.empty()) return {};
    // Numbers can have gaps, so a missing node moves the search on instead of ending it; the
    // lowest-numbered match wins.
    for (int index = 0; index <= highestMediaIndex; ++index) {
        const std::string name = "media" + std::to_string(index);
        std::error_code error;
        if (!fs::exists(root / "dev" / name, error)) continue;
        media_device_info info{};
        // The probe comes first in the condition because `info` holds an answer only once it has
        // succeeded. The structure is made anew for each node, so nothing of the previous one can
        // match.
        const bool onBus = probe(root / "dev" / name, &info) &&
                           fieldText(info.bus_info, sizeof info.bus_info) == bus;
        if (!onBus) continue;
        const std::string found =
            "/dev/" + name + ", driver " + fieldText(info.driver, sizeof info.driver);
        const std::string model = fieldText(info.model, sizeof info.model);
        return model.empty() ? found : found + ", model " + model;
    }
    return {};
}

}  // namespace

// Read-only access is enough for this query. `info` is to be used only when the result is true.
bool probeMediaDevice(const fs::path& node, media_device_info* info) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const int error = askNode(fd, MEDIA_IOC_DEVICE_INFO, info);
    ::close(fd);
    return error == 0;
}

// Goes through the start of a real capture (ask, request buffers, queue them, stream on) without
// reading a frame, and returns 0 or the error number of the first step that failed. It takes the
// node's buffers for that time, so it must not run while this program itself is streaming from the
// node.
int probeStreaming(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    v4l2_capability caps{};
    // From here on `error` carries the outcome: each later step runs only while it is 0, so the
    // first failure is what the caller gets.
    int error = askNode(fd, VIDIOC_QUERYCAP, &caps);
    // Buffer requests, queueing and streaming must all name the same type, so it is chosen once,
    // from the node's own capabilities.
    const __u32 type = (nodeCapabilities(caps) & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                           ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                           : V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Drivers start only once enough buffers are queued; two are enough for any of them.
    v4l2_requestbuffers request{};
    request.count = 2;
    request.type = type;
    request.memory = V4L2_MEMORY_MMAP;
    if (error == 0) error = askNode(fd, VIDIOC_REQBUFS, &request);
    v4l2_plane planes[VIDEO_MAX_PLANES]{};
    // The driver may grant another number of buffers than was asked for and writes it back into
    // `request.count`, so the loop goes by that value and not by 2.
    for (__u32 index = 0; error == 0 && index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = type;
        buffer.memory = V4L2_MEMORY_MMAP;
        // For the multiplanar type the kernel takes `m.planes` and `length` as an array and its
        // size. One array can serve every buffer because it is needed only during the call.
        buffer.m.planes = planes;
        buffer.length = VIDEO_MAX_PLANES;
        error = askNode(fd, VIDIOC_QBUF, &buffer);
    }
    int streamType = static_cast<int>(type);
    if (error == 0) error = askNode(fd, VIDIOC_STREAMON, &streamType);
    // Sent whatever happened before, with its result dropped, so that stopping cannot hide why the
    // start failed.
    askNode(fd, VIDIOC_STREAMOFF, &streamType);
    ::close(fd);  // frees the buffers
    return error;
}

// Gives an empty string unless the node can be probed and has V4L2_CAP_IO_MC, so an ordinary
// webcam leaves here before any media device is searched or streaming is tried.
std::string explainMediaPipeline(const fs::path& root, int index, const NodeProbe& probeNode,
                                 const MediaProbe& probeMedia, const StreamProbe& probeStream) {
    const fs::path node = root / ("dev/video" + std::to_string(index));
    v4l2_capability caps{};
    if (probeNode(node, &caps) != 0 || (nodeCapabilities(caps) & V4L2_CAP_IO_MC) == 0) return {};

    const std::string media = mediaDeviceOn(root, busInfo(caps), probeMedia);
    std::string text = "/dev/video" + std::to_string(index) +
                       " is a capture node of a camera pipeline that the media controller sets "
                       "up (" +
                       (media.empty() ? "its media device was not found" : media) +
                       "): OpenCV's V4L2 back end reads only cameras that stream without a "
                       "pipeline set up (USB webcams and the like)";
    // Only EPIPE adds a reason; a start that works or fails otherwise leaves the general
    // explanation as it is.
    if (probeStream(node) == EPIPE) {
        text +=
            ", and starting this one fails with EPIPE: the formats along the pipeline do "
            "not match";
    }
    return text + "; libcamera drives such cameras";
}
