// Asks the V4L2 diagnoses, in turn, why a camera gave OpenCV nothing or stopped.
#include <optional>

#include "devices/cameraKind.h"
#include "devices/v4l2Devices.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraKind.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/v4l2/libcameraAttempt.h"
#include "diagnosis/v4l2/mediaPipeline.h"
#include "diagnosis/v4l2/openFailure.h"
#include "diagnosis/v4l2/usbBandwidth.h"
#include "diagnosis/v4l2/virtualCamera.h"

namespace {

// The formats OpenCV 4.6's V4L2 back end sets a camera to, in the order it tries them
// (modules/videoio/src/cap_v4l.cpp, autosetup_capture_mode_v4l2): a camera that offers none of
// them does not open.
const std::vector<std::string> formatsOpenCvReads = {
    "BGR3", "RGB3", "YV12", "YU12", "411P", "YUYV", "UYVY", "NV12", "NV21", "BA81",
    "GBRG", "XR24", "AR24", "S910", "MJPG", "JPEG", "Y16",  "Y12",  "Y10",  "GREY"};

std::optional<Finding> explainFormats(int deviceIndex) {
    const std::vector<CameraKind> kinds = listCameraKinds();
    return explainUnreadFormats(deviceIndex, offeredFormats(deviceIndex, {}), formatsOpenCvReads,
                                colourCameras(kinds));
}

}  // namespace

std::optional<BandwidthRefused> whyNotOpened(int deviceIndex, const Tell& tell) {
    if (std::optional<Finding> unfed = explainUnfedCamera("/", deviceIndex, queryNode)) {
        tell(*unfed);
        return std::nullopt;
    }
    if (std::optional<Finding> reason = explainOpenFailure("/", deviceIndex, probeNode)) {
        tell(*reason);
        return std::nullopt;
    }
    if (std::optional<Finding> refused =
            explainBandwidthRefusal("/", deviceIndex, probeStreaming)) {
        BandwidthRefused found{refused->facts["controllers"]};
        tell(*refused);
        return found;
    }
    std::optional<Finding> pipeline =
        explainMediaPipeline("/", deviceIndex, probeNode, probeMediaDevice, probeStreaming);
    if (!pipeline) {
        if (std::optional<Finding> unread = explainFormats(deviceIndex)) tell(*unread);
        return std::nullopt;
    }
    tell(*pipeline);
    // Such a camera may still be read, through libcamera: try it, and say how.
    v4l2_capability caps{};
    probeNode(nodePath("/", deviceIndex), &caps);
    tryLibcamera(busInfo(caps), deviceIndex, tell);
    return std::nullopt;
}

// Gives at most one finding: the stopped feed is asked before the unplugging, and an empty list
// means neither explains it.
Findings whyFramesStopped(int deviceIndex, int frames) {
    if (std::optional<Finding> stopped = explainStoppedFeed("/", deviceIndex, frames, queryNode)) {
        return {*stopped};
    }
    if (std::optional<Finding> gone = explainUnplugged("/", deviceIndex, frames, probeNode)) {
        return {*gone};
    }
    return {};
}

std::optional<std::string> virtualCameraName(int deviceIndex) {
    return virtualCameraLabel("/", deviceIndex, queryNode);
}

std::map<long, std::string> programsHolding(int deviceIndex) {
    return processesHolding("/", deviceIndex);
}
