// Writes the pipelines in gst-launch's words.
#include "diagnosis/gstreamerPipeline.h"

#include <cmath>
#include <map>

namespace {

// withOpenCvCaps finds the sink by this exact text, so a pipeline spelled any other way passes
// through it unchanged.
const char* const droppingSink = "appsink drop=true max-buffers=1 sync=false";

// The rate as GStreamer's fraction, as a camera's frame interval gives it: 30/1, 25/2 for
// 12.5, 30000/1001 for 29.97; the smallest denominator that says it to a hundredth.
std::string fraction(double fps) {
    for (long denominator : {1L, 2L, 3L, 4L, 5L, 1001L}) {
        const double numerator = fps * static_cast<double>(denominator);
        // The tolerance grows with the denominator, so the fraction stays within 0.01 fps of the
        // rate. 29.97 misses over 1 (off by 0.03) and over 2 to 5 likewise, then gives 30000/1001.
        if (std::abs(numerator - std::round(numerator)) < 0.01 * static_cast<double>(denominator)) {
            return std::to_string(std::lround(numerator)) + "/" + std::to_string(denominator);
        }
    }
    return std::to_string(std::lround(fps * 1000)) + "/1000";
}

}  // namespace

std::string openCvDefaultPipeline(const std::string& node) {
    return "v4l2src device=" + node + " ! videoconvert ! video/x-raw,format=BGR ! " + droppingSink;
}

std::string droppingPipeline(const std::string& node, const CameraMode& mode) {
    static const std::map<std::string, std::string> rawFormats = {
        {"YUYV", "YUY2"}, {"UYVY", "UYVY"}, {"NV12", "NV12"},  {"YU12", "I420"},
        {"RGB3", "RGB"},  {"BGR3", "BGR"},  {"GREY", "GRAY8"}, {"YVYU", "YVYU"}};
    std::string caps;
    std::string decode;
    if (mode.fourcc == "MJPG" || mode.fourcc == "JPEG") {
        caps = "image/jpeg";
        // videoconvert takes only raw video, so JPEG frames must be decoded before it.
        decode = " ! jpegdec";
    } else {
        caps = "video/x-raw";
        const auto raw = rawFormats.find(mode.fourcc);
        // A format not in the table is left out of the caps, and GStreamer negotiates one; size
        // and rate are likewise left out when not positive.
        if (raw != rawFormats.end()) caps += ",format=" + raw->second;
    }
    if (mode.size.area() > 0) {
        caps += ",width=" + std::to_string(mode.size.width) +
                ",height=" + std::to_string(mode.size.height);
    }
    if (mode.fps > 0) caps += ",framerate=" + fraction(mode.fps);
    return "v4l2src device=" + node + " ! " + caps + decode + " ! videoconvert ! " + droppingSink;
}

std::string withOpenCvCaps(const std::string& pipeline) {
    const std::string sink = std::string("! ") + droppingSink;
    const std::size_t at = pipeline.rfind(sink);
    // Caps already before the sink are not added twice.
    if (at == std::string::npos || pipeline.find("format=BGR ! appsink") != std::string::npos) {
        return pipeline;
    }
    // The tail keeps its own "! ", which links the new caps to the sink: "videoconvert ! appsink"
    // becomes "videoconvert ! video/x-raw,format=BGR ! appsink".
    return pipeline.substr(0, at) + "! video/x-raw,format=BGR " + pipeline.substr(at);
}
