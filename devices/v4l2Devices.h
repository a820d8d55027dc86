// The device enumeration on Linux: V4L2 nodes /dev/video0 to /dev/video99.
#pragma once

#include <linux/videodev2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceList.h"
#include "devices/cameraKind.h"

// What a node says of itself: its capabilities, and whether it has a capture format now
// (VIDIOC_G_FMT). None when it cannot be asked (no permission, not a V4L2 node).
struct NodeAnswer {
    v4l2_capability caps{};
    bool hasCaptureFormat = false;
    std::vector<std::string> formats{};  // the capture formats it lists, as v4l2FourccText
};
using NodeQuery = std::function<std::optional<NodeAnswer>(const std::filesystem::path& node)>;

// The real node's answer.
std::optional<NodeAnswer> queryNode(const std::filesystem::path& node);

// Appends one entry per position from 0 up to the highest /dev/videoN (N below 100)
// under `root`: the kernel's name for the node, or its fallback name. A node that
// says it cannot capture video is marked as such after its name, a virtual camera that no
// program feeds yet as that, and a camera that is not a colour one by its kind. Nodes are asked
// through `query`.
void collectDeviceNames(const std::filesystem::path& root, DeviceList* names,
                        const NodeQuery& query = queryNode);

// Whether the node is a virtual camera of v4l2loopback (OBS's on Linux, and others).
bool isLoopback(const v4l2_capability& caps);

// Whether a v4l2loopback node is fed: a program writes into it, so it captures and has a
// format. Without a producer it is an output node only, or one that has no format yet.
bool loopbackFed(const NodeAnswer& answer);

// OpenCV reads a camera index of 100 or more as a back-end selector.
constexpr int highestCameraIndex = 99;

// The content of a small kernel file (a sysfs attribute) without its trailing line end; none
// when it cannot be read.
std::optional<std::string> readAttribute(const std::filesystem::path& file);

// One request to an open V4L2 node, repeated when a signal interrupts it: 0 or the errno.
int askNode(int fd, unsigned long request, void* argument);

// The text of a fixed-size field of a kernel structure, up to its first zero byte.
std::string fieldText(const void* field, std::size_t size);

// The bus a node's device sits on ("platform:vimc", "usb-0000:00:14.0-1").
std::string busInfo(const v4l2_capability& caps);

// The capabilities of the node itself, where the driver tells them apart from the device's.
__u32 nodeCapabilities(const v4l2_capability& caps);

// Whether a node with these capabilities captures video, single- or multi-planar.
bool capturesVideo(const v4l2_capability& caps);

// What a node that does not capture video is, by its capabilities: "metadata-capture",
// "metadata-output", "memory-to-memory", "video-output", "vbi-capture", "touch" or "other".
const char* nodeKind(const v4l2_capability& caps);

// The buffer type a capture node's formats are asked with: single-planar where it has it.
__u32 captureBufferType(const v4l2_capability& caps);

// A V4L2 pixel format as text, as v4l2-ctl writes it: "YUYV", and "Y16-BE" for a code with the
// big-endian flag.
std::string v4l2FourccText(__u32 code);

// The kind of camera /dev/video`index` under `root` is, by the formats it lists; Unknown when
// it cannot be asked or captures no video.
CameraKind nodeCameraKind(const std::filesystem::path& root, int index,
                          const NodeQuery& query = queryNode);
