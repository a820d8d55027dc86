// GStreamer's error for OpenCV's camera pipeline: its words and the cause its kind tells.
#include <gtest/gtest.h>

#include "diagnosis/v4l2/gstreamerRefusal.h"

namespace {

// Checks how refusalFromError turns a GStreamer error into a BackendRefusal with the element, the
// message, one line of detail and a short word for the cause. Each row holds an error's domain,
// code and texts with the detail and cause expected; the parameterized test builds a real GError
// from it and compares the result. A last test checks the start of the pipeline text made for a
// camera number.
struct ErrorCase {
    const char* name;
    GQuark domain;
    int code;
    const char* message;
    const char* details;
    const char* detail;
    const char* cause;
};

// The detail is the last line that has text, without the source location lines before it; a single
// line is kept whole, location included. The first row's code is the general FAILED, so its cause
// has to come from "not-negotiated" in the details, while other rows are told by their code. An
// error of no known kind leaves the cause empty and still keeps its words.
const ErrorCase errorCases[] = {
    {"NotNegotiatedIsAFormat", GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED,
     "Internal data stream error.",
     "../libs/gst/base/gstbasesrc.c(3132): gst_base_src_loop (): "
     "/GstPipeline:pipeline0/GstV4l2Src:v4l2src0:\nstreaming stopped, reason not-negotiated (-4)\n",
     "streaming stopped, reason not-negotiated (-4)", "format"},
    {"AFormatError", GST_STREAM_ERROR, GST_STREAM_ERROR_FORMAT, "no format", "", "", "format"},
    {"ABusyDevice", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY, "Device '/dev/video0' is busy",
     "gstv4l2object.c(4001): one line", "gstv4l2object.c(4001): one line", "busy"},
    {"AMissingPlugin", GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN,
     "Your GStreamer installation is missing a plug-in.", "", "", "missing-plugin"},
    {"NoDecoder", GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND, "no decoder", "", "",
     "missing-plugin"},
    {"ACameraNotThereTellsNoCause", GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND,
     "Cannot identify device '/dev/video0'.",
     "v4l2_calls.c(608): gst_v4l2_open (): /GstPipeline:pipeline0:\nsystem error: No such file",
     "system error: No such file", ""},
};

// Makes GoogleTest print the row's name instead of the bytes of its pointers.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class GstreamerError : public testing::TestWithParam<ErrorCase> {};

TEST_P(GstreamerError, TellsItsWordsAndCause) {
    const ErrorCase& c = GetParam();
    GError* error = g_error_new_literal(c.domain, c.code, c.message);
    const BackendRefusal refusal = refusalFromError("v4l2src0", *error, c.details);
    // Freed before the checks on purpose of order: the refusal is read afterwards, so it has to
    // hold its own copies of the texts and not point into the error.
    g_error_free(error);
    EXPECT_FALSE(refusal.started);
    EXPECT_EQ(refusal.element, "v4l2src0");
    EXPECT_EQ(refusal.message, c.message);
    EXPECT_EQ(refusal.detail, c.detail);
    EXPECT_EQ(refusal.cause, c.cause);
}

INSTANTIATE_TEST_SUITE_P(Errors, GstreamerError, testing::ValuesIn(errorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GstreamerError, ThePipelineIsOpenCvsForThatCamera) {
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // whatever follows "appsink" open.
    EXPECT_EQ(
        openCvCameraPipeline(3).rfind("v4l2src device=/dev/video3 ! videoconvert ! appsink", 0),
        0u);
}

}  // namespace
