// Asks the V4L2 diagnoses, in turn, why a camera gave OpenCV nothing or stopped.
#include <optional>

#include "devices/v4l2Devices.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/v4l2/libcameraAttempt.h"
#include "diagnosis/v4l2/mediaPipeline.h"
#include "diagnosis/v4l2/openFailure.h"
#include "diagnosis/v4l2/usbBandwidth.h"
#include "diagnosis/v4l2/virtualCamera.h"

// The explanations are asked in a fixed order, and the first that returns a finding is told and
// ends the call, so at most one of them is reported. Only the media pipeline's finding leads on to
// a further step; when none of the four has one, nothing is told.
void whyNotOpened(int deviceIndex, const Tell& tell) {
    if (std::optional<Finding> unfed = explainUnfedCamera("/", deviceIndex, queryNode)) {
        return tell(*unfed);
    }
    if (std::optional<Finding> reason = explainOpenFailure("/", deviceIndex, probeNode)) {
        return tell(*reason);
    }
    if (std::optional<Finding> refused =
            explainBandwidthRefusal("/", deviceIndex, probeStreaming)) {
        return tell(*refused);
    }
    std::optional<Finding> pipeline =
        explainMediaPipeline("/", deviceIndex, probeNode, probeMediaDevice, probeStreaming);
    if (!pipeline) return;
    tell(*pipeline);
    // Such a camera may still be read, through libcamera: try it, and say how.
    v4l2_capability caps{};
    // caps starts zeroed, so if the probe fills nothing, busInfo works from zeros and not from
    // indeterminate bytes.
    probeNode(nodePath("/", deviceIndex), &caps);
    tryLibcamera(busInfo(caps), deviceIndex, tell);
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
