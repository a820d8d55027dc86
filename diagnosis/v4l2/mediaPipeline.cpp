// Says why a capture node of a media-controller pipeline gives OpenCV no frames.
#include "diagnosis/v4l2/mediaPipeline.h"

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

// The media device on `bus`: its node, driver and model; none if no media device is on it.
std::optional<Facts> mediaDeviceOn(const fs::path& root, const std::string& bus,
                                   const MediaProbe& probe) {
    // An empty bus would equal the empty bus_info of a media device that reports none, so it is
    // turned away before the search.
    if (bus.empty()) return std::nullopt;
    for (int index = 0; index <= highestMediaIndex; ++index) {
        const std::string name = "media" + std::to_string(index);
        std::error_code error;
        // Numbers can have gaps, so a missing node is passed over and the search goes on to
        // media99. With `error` given, a failed check counts as missing instead of throwing.
        if (!fs::exists(root / "dev" / name, error)) continue;
        media_device_info info{};
        const bool onBus = probe(root / "dev" / name, &info) &&
                           fieldText(info.bus_info, sizeof info.bus_info) == bus;
        // A node that cannot be asked is skipped like one on another bus; the first match ends the
        // search.
        if (!onBus) continue;
        Facts device = Facts::object();
        device["node"] = "/dev/" + name;
        device["driver"] = fieldText(info.driver, sizeof info.driver);
        device["model"] = fieldText(info.model, sizeof info.model);
        return device;
    }
    return std::nullopt;
}

}  // namespace

bool probeMediaDevice(const fs::path& node, media_device_info* info) {
    const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const int error = askNode(fd, MEDIA_IOC_DEVICE_INFO, info);
    ::close(fd);
    return error == 0;
}

// Each step runs only while `error` is 0, so the errno returned is that of the first step that
// failed, and later steps cannot replace it.
int probeStreaming(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    v4l2_capability caps{};
    int error = askNode(fd, VIDIOC_QUERYCAP, &caps);
    const __u32 type = (nodeCapabilities(caps) & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                           ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                           : V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Drivers start only once enough buffers are queued; two are enough for any of them.
    v4l2_requestbuffers request{};
    // The driver may change this count, so the loop below queues as many buffers as the request
    // came back with.
    request.count = 2;
    request.type = type;
    request.memory = V4L2_MEMORY_MMAP;
    if (error == 0) error = askNode(fd, VIDIOC_REQBUFS, &request);
    v4l2_plane planes[VIDEO_MAX_PLANES]{};
    for (__u32 index = 0; error == 0 && index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.index = index;
        buffer.type = type;
        buffer.memory = V4L2_MEMORY_MMAP;
        // A multi-planar driver reads its planes through this pointer, with `length` as the number
        // of entries; one array serves each buffer in turn.
        buffer.m.planes = planes;
        buffer.length = VIDEO_MAX_PLANES;
        error = askNode(fd, VIDIOC_QBUF, &buffer);
    }
    int streamType = static_cast<int>(type);
    if (error == 0) error = askNode(fd, VIDIOC_STREAMON, &streamType);
    // The result is dropped so that stopping a stream that never started does not hide the error
    // above.
    askNode(fd, VIDIOC_STREAMOFF, &streamType);
    ::close(fd);  // frees the buffers
    return error;
}

std::optional<Finding> explainMediaPipeline(const fs::path& root, int index,
                                            const NodeProbe& probeNode,
                                            const MediaProbe& probeMedia,
                                            const StreamProbe& probeStream) {
    const fs::path node = nodePath(root, index);
    v4l2_capability caps{};
    if (probeNode(node, &caps) != 0 || (nodeCapabilities(caps) & V4L2_CAP_IO_MC) == 0) {
        return std::nullopt;
    }
    Finding finding{"open.media-controller"};
    finding.facts["node"] = "/dev/video" + std::to_string(index);
    // Without a matching media device the finding is still made, just without this fact.
    if (const std::optional<Facts> media = mediaDeviceOn(root, busInfo(caps), probeMedia)) {
        finding.facts["mediaDevice"] = *media;
    }
    // STREAMON answers EPIPE when the formats along the pipeline do not match. Another failure,
    // such as EBUSY, gives false here, as a successful start does.
    finding.facts["pipelineMismatch"] = probeStream(node) == EPIPE;
    return finding;
}
