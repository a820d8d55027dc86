// Names the V4L2 nodes in the numbering OpenCV opens them by: index k is /dev/videok.
#include "devices/v4l2Devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Appended to the name of a node that cannot capture video, such as a camera's metadata node.
const char* const notCapturingMark = " (not a video capture device)";
// The flag a pixel format's code carries for its big-endian form (v4l2_fourcc_be).
constexpr __u32 bigEndianFlag = 1U << 31;

// Appended to the name of a virtual camera that no program writes into yet.
const char* const unfedMark = " (a virtual camera that nothing feeds yet)";

// N for a node called "videoN", N in 0..99 without leading zeros; -1 for any other name.
int cameraIndexOf(const std::string& nodeName) {
    const std::string prefix = "video";
    if (nodeName.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = nodeName.substr(prefix.size());
    // The two-digit limit keeps std::stoi within range, and the unsigned char parameter keeps
    // std::isdigit defined for bytes above 127.
    const bool decimal = !digits.empty() && digits.size() <= 2 &&
                         std::all_of(digits.begin(), digits.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; });
    // Without leading zeros each index has a single spelling: "video7" is 7, "video07" is no
    // camera.
    if (!decimal || (digits.size() > 1 && digits[0] == '0')) return -1;
    const int index = std::stoi(digits);
    return index <= highestCameraIndex ? index : -1;
}

// Gives -1 when the directory cannot be read or holds no camera node, so the callers' loops from 0
// to the result do not run. An error partway ends the walk and keeps the highest number seen so
// far.
int highestNodeIndex(const fs::path& devDir) {
    int highest = -1;
    std::error_code error;
    for (fs::directory_iterator it(devDir, error), end; !error && it != end; it.increment(error)) {
        highest = std::max(highest, cameraIndexOf(it->path().filename().string()));
    }
    return highest;
}

std::string deviceEntry(const fs::path& root, int position, const NodeQuery& query) {
    const std::string nodeName = "video" + std::to_string(position);
    const fs::path node = root / "dev" / nodeName;
    std::error_code error;
    // A gap in the numbering still gets an entry: with only video0 and video2 present, position 1
    // takes its fallback name and video2 stays at position 2.
    if (!fs::exists(node, error)) return fallbackName(position);
    std::optional<std::string> name =
        readAttribute(root / "sys/class/video4linux" / nodeName / "name");
    if (!name) return fallbackName(position);
    const std::optional<NodeAnswer> answer = query(node);
    // A node that cannot be asked, for instance for lack of permission, keeps its plain name.
    if (!answer) return *name;
    // Must come before the capture test: a loopback node without a producer may offer output only,
    // and would otherwise be marked as not a capture device.
    if (isLoopback(answer->caps) && !loopbackFed(*answer)) return *name + unfedMark;
    if (!capturesVideo(answer->caps)) return *name + notCapturingMark;
    return *name + kindMark(cameraKindOf(answer->formats));
}

}  // namespace

std::optional<std::string> readAttribute(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    // Kernel attributes are short; a file that goes on is cut rather than read to its end.
    while (text.size() < 65536 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, got);
    }
    ::close(fd);
    // Holds the last read's result: 0 at the end of the file, positive when the size limit stopped
    // the loop, negative only on failure. An empty file therefore gives an empty string, not none.
    if (got < 0) return std::nullopt;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

int askNode(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    // Hands errno back as the result, so callers need not read it before another call changes it.
    return result < 0 ? errno : 0;
}

std::string fieldText(const void* field, std::size_t size) {
    const char* start = static_cast<const char*>(field);
    // The length is bounded because a field filled to its last byte has no closing zero.
    return std::string(start, strnlen(start, size));
}

std::string busInfo(const v4l2_capability& caps) {
    return fieldText(caps.bus_info, sizeof caps.bus_info);
}

__u32 nodeCapabilities(const v4l2_capability& caps) {
    // device_caps is valid only when this flag is set. The other field covers the whole device, so
    // a camera's metadata node can show video capture there although the node itself has none.
    return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
}

bool capturesVideo(const v4l2_capability& caps) {
    return (nodeCapabilities(caps) & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

const char* nodeKind(const v4l2_capability& caps) {
    // The first match wins, so a node with several capabilities is named by the earliest test it
    // meets.
    const __u32 kind = nodeCapabilities(caps);
    if (kind & V4L2_CAP_META_CAPTURE) return "metadata-capture";
    if (kind & V4L2_CAP_META_OUTPUT) return "metadata-output";
    if (kind & (V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE)) return "memory-to-memory";
    if (kind & (V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_OUTPUT_MPLANE)) return "video-output";
    if (kind & (V4L2_CAP_VBI_CAPTURE | V4L2_CAP_SLICED_VBI_CAPTURE)) return "vbi-capture";
    if (kind & V4L2_CAP_TOUCH) return "touch";
    return "other";
}

__u32 captureBufferType(const v4l2_capability& caps) {
    // Meant for a node that passes capturesVideo; anything without single-planar capture gets the
    // multi-planar type.
    return (nodeCapabilities(caps) & V4L2_CAP_VIDEO_CAPTURE) ? V4L2_BUF_TYPE_VIDEO_CAPTURE
                                                             : V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
}

std::optional<NodeAnswer> queryNode(const fs::path& node) {
    // Read access is enough for these queries, and nothing here starts streaming.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    NodeAnswer answer;
    const int error = askNode(fd, VIDIOC_QUERYCAP, &answer.caps);
    // Otherwise the answer keeps its defaults: no capture format and an empty format list.
    if (error == 0 && capturesVideo(answer.caps)) {
        v4l2_format format{};
        format.type = captureBufferType(answer.caps);
        // A failure here is an answer, not an error: loopbackFed reads it as a node nobody writes
        // into yet.
        answer.hasCaptureFormat = askNode(fd, VIDIOC_G_FMT, &format) == 0;
        // A driver that never says it has no more formats is cut short.
        v4l2_fmtdesc offered{};
        offered.type = captureBufferType(answer.caps);
        // The driver ends the list by refusing an index past its last format, so three formats
        // take four requests.
        for (offered.index = 0; offered.index < 64 && askNode(fd, VIDIOC_ENUM_FMT, &offered) == 0;
             ++offered.index) {
            answer.formats.push_back(v4l2FourccText(offered.pixelformat));
        }
    }
    ::close(fd);
    // Only a failed capability query gives none; refused format requests still leave a usable
    // answer.
    if (error != 0) return std::nullopt;
    return answer;
}

bool isLoopback(const v4l2_capability& caps) {
    // Either sign is enough; rfind from position 0 matches only at the start of the bus text.
    return fieldText(caps.driver, sizeof caps.driver) == "v4l2 loopback" ||
           busInfo(caps).rfind("platform:v4l2loopback", 0) == 0;
}

bool loopbackFed(const NodeAnswer& answer) {
    return capturesVideo(answer.caps) && answer.hasCaptureFormat;
}

void collectDeviceNames(const fs::path& root, DeviceList* names, const NodeQuery& query) {
    const int highest = highestNodeIndex(root / "dev");
    for (int position = 0; position <= highest; ++position) {
        // One entry for each position, gaps included, keeps the entry's place equal to the node's
        // number.
        names->push_back(deviceEntry(root, position, query));
    }
}

void enumerateVideoDevices(DeviceList* names) { collectDeviceNames("/", names); }

std::string v4l2FourccText(__u32 code) {
    if ((code & bigEndianFlag) == 0) return fourccText(code);
    // The flag sits in the top bit of the fourth character and would make it unprintable, so it is
    // cleared first. Big-endian "Y16 " thus becomes "Y16" and then "Y16-BE".
    const std::string text = fourccText(code & ~bigEndianFlag);
    return text.empty() ? text : text + "-BE";
}

CameraKind nodeCameraKind(const fs::path& root, int index, const NodeQuery& query) {
    const std::optional<NodeAnswer> answer =
        query(root / "dev" / ("video" + std::to_string(index)));
    if (!answer || !capturesVideo(answer->caps)) return CameraKind::Unknown;
    return cameraKindOf(answer->formats);
}

std::vector<CameraKind> listCameraKinds() {
    std::vector<CameraKind> kinds;
    const int highest = highestNodeIndex("/dev");
    // Runs over the same positions as collectDeviceNames, so both lists share their numbering; a
    // gap gives Unknown.
    for (int index = 0; index <= highest; ++index) kinds.push_back(nodeCameraKind("/", index));
    return kinds;
}
