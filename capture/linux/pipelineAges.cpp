// Runs a GStreamer pipeline into an appsink and takes its samples at a program's pace, each
// frame's age from its buffer's time on the pipeline's clock.
#include "capture/pipelineAges.h"

#include <gst/gst.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t mostFrames = 400;
// A sample is waited for this long before the pipeline counts as stopped.
constexpr GstClockTime longestWait = 3 * GST_SECOND;

double nowMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// GStreamer's monotonic system clock is the steady clock: the buffer's time on it, in ms.
double clockMs(GstClockTime time) { return static_cast<double>(time) / GST_MSECOND; }

// The error the pipeline posted, with the last line of its detail (where the reason is, as
// "streaming stopped, reason not-negotiated (-4)"); empty when it posted none.
std::string postedError(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    if (bus == nullptr) return {};
    std::string said;
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 0, GST_MESSAGE_ERROR);
    if (message != nullptr) {
        GError* error = nullptr;
        gchar* detail = nullptr;
        gst_message_parse_error(message, &error, &detail);
        if (error != nullptr) said = error->message;
        if (detail != nullptr) {
            std::string last = detail;
            last = last.substr(
                last.find_last_of('\n') == std::string::npos ? 0 : last.find_last_of('\n') + 1);
            if (!last.empty())
                said += (said.empty() ? "" : " (") + last + (said.empty() ? "" : ")");
        }
        if (error != nullptr) g_error_free(error);
        g_free(detail);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return said;
}

}  // namespace

std::optional<PaceRead> readPipelineAges(const std::string& pipeline, double workMs,
                                         double seconds) {
    PaceRead read;
    read.backend = "GSTREAMER";
    read.pipeline = pipeline;
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* running = gst_parse_launch(pipeline.c_str(), &error);
    if (error != nullptr) {
        read.error = error->message;
        g_error_free(error);
        if (running != nullptr) gst_object_unref(running);
        return read;
    }
    GstElement* sink = nullptr;
    if (GST_IS_BIN(running)) {
        GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(running));
        GValue item = G_VALUE_INIT;
        if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
            sink = GST_ELEMENT(g_value_dup_object(&item));
            g_value_unset(&item);
        }
        gst_iterator_free(sinks);
    }
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(running), clock);
    if (sink == nullptr ||
        gst_element_set_state(running, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const std::string posted = postedError(running);
        read.error = posted.empty() ? "the pipeline did not start" : posted;
    } else {
        read.opened = true;
        double firstMs = -1;
        while (read.frames.size() < mostFrames) {
            GstSample* sample = nullptr;
            g_signal_emit_by_name(sink, "try-pull-sample", longestWait, &sample);
            if (sample == nullptr) break;
            const double handed = nowMs();
            // The rate the pipeline settled on: GStreamer may read another mode than the trial.
            GstCaps* caps = gst_sample_get_caps(sample);
            gint numerator = 0, denominator = 0;
            if (read.periodMs <= 0 && caps != nullptr && gst_caps_get_size(caps) > 0 &&
                gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &numerator,
                                           &denominator) &&
                numerator > 0) {
                read.periodMs = 1000.0 * denominator / numerator;
            }
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            const GstClockTime pts =
                buffer != nullptr ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
            const GstClockTime base = gst_element_get_base_time(running);
            // The buffer's running time plus the pipeline's base time is when it was made.
            const double made = GST_CLOCK_TIME_IS_VALID(pts) ? clockMs(base + pts) : 0;
            gst_sample_unref(sample);
            read.frames.push_back({handed, made});
            if (firstMs < 0) firstMs = handed;
            if (handed - firstMs >= seconds * 1000) break;
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(workMs));
        }
        if (read.frames.size() > 1) {
            read.seconds = (read.frames.back().handedMs - read.frames.front().handedMs) / 1000;
        }
        // No frame came: what the pipeline said is why.
        if (read.frames.empty()) read.error = postedError(running);
    }
    gst_element_set_state(running, GST_STATE_NULL);
    if (sink != nullptr) gst_object_unref(sink);
    gst_object_unref(clock);
    gst_object_unref(running);
    return read;
}
