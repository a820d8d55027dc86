// Starts, on its own, the GStreamer pipeline OpenCV builds for a camera, and keeps the error its
// bus posts: OpenCV's GStreamer back end gives up without logging it.
#include "diagnosis/v4l2/gstreamerRefusal.h"

namespace {

// The last non-empty line of `text`: GStreamer's details end with the reason.
std::string lastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of("\n ");
    if (end == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string causeOf(const GError& error, const std::string& details) {
    if (details.find("not-negotiated") != std::string::npos ||
        (error.domain == GST_STREAM_ERROR && error.code == GST_STREAM_ERROR_FORMAT) ||
        (error.domain == GST_CORE_ERROR && error.code == GST_CORE_ERROR_NEGOTIATION)) {
        return "format";
    }
    if (error.domain == GST_RESOURCE_ERROR && error.code == GST_RESOURCE_ERROR_BUSY) return "busy";
    if ((error.domain == GST_CORE_ERROR && error.code == GST_CORE_ERROR_MISSING_PLUGIN) ||
        (error.domain == GST_STREAM_ERROR && error.code == GST_STREAM_ERROR_CODEC_NOT_FOUND)) {
        return "missing-plugin";
    }
    return {};
}

BackendRefusal missingElement(const GError& error) {
    BackendRefusal refusal;
    refusal.message = error.message != nullptr ? error.message : "";
    refusal.cause = "missing-plugin";
    return refusal;
}

}  // namespace

std::string openCvCameraPipeline(int deviceIndex) {
    // As OpenCV 4.6's cap_gstreamer.cpp builds it for a camera index, with its appsink's caps.
    return "v4l2src device=/dev/video" + std::to_string(deviceIndex) +
           " ! videoconvert ! appsink drop=true caps=\"video/x-raw, format=(string){BGR, GRAY8}; "
           "video/x-bayer,format=(string){rggb,bggr,grbg,gbrg}; image/jpeg\"";
}

BackendRefusal refusalFromError(const std::string& element, const GError& error,
                                const std::string& details) {
    BackendRefusal refusal;
    refusal.element = element;
    refusal.message = error.message != nullptr ? error.message : "";
    refusal.detail = lastLine(details);
    refusal.cause = causeOf(error, details);
    return refusal;
}

std::optional<BackendRefusal> askWhyRefused(const std::string& backend, int deviceIndex,
                                            std::chrono::milliseconds limit) {
    if (backend != "GSTREAMER" || !gst_init_check(nullptr, nullptr, nullptr)) return std::nullopt;
    GError* parseError = nullptr;
    GstElement* pipeline = gst_parse_launch(openCvCameraPipeline(deviceIndex).c_str(), &parseError);
    if (pipeline == nullptr || parseError != nullptr) {
        std::optional<BackendRefusal> refusal;
        if (parseError != nullptr) refusal = missingElement(*parseError);
        g_clear_error(&parseError);
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return refusal;
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // A live camera's pipeline is done starting when its first picture reaches the sink.
    const auto types = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE);
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, static_cast<GstClockTime>(limit.count()) * GST_MSECOND, types);
    std::optional<BackendRefusal> refusal;
    if (message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* details = nullptr;
        gst_message_parse_error(message, &error, &details);
        refusal = refusalFromError(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), *error,
                                   details != nullptr ? details : "");
        g_clear_error(&error);
        g_free(details);
    } else if (message != nullptr) {
        refusal = BackendRefusal{};
        refusal->started = true;
    }
    if (message != nullptr) gst_message_unref(message);
    // Stopped before it goes, so that GStreamer has nothing to complain of.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    return refusal;
}
