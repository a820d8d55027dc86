// What libraries write while a camera is read again: noise about an abandoned or unagreed
// pipeline dropped, the tool's own lines and the OpenCV log a user asked for passed on, the rest
// counted.
#include <gtest/gtest.h>

#include "diagnosis/libraryMessages.h"
#include "diagnosis/words/sentences.h"

namespace {

// The paragraph spans several lines, with a blank one before and after, yet it counts once as
// abandoned: two of them in a row give 2, not a count of their lines.
const char* const disposeParagraph =
    "\n(webcam-check:188): GStreamer-CRITICAL **: 04:44:01.207: \n"
    "Trying to dispose element pipeline0, but it is in PAUSED instead of the NULL state.\n"
    "You need to explicitly set elements to the NULL state before\n"
    "dropping the final reference, to allow them to clean up.\n"
    "\n";
// OpenCV's GStreamer back end reading the format of a pipeline that opened before it agreed on
// one with the camera.
const char* const unnegotiated =
    "(python3:177): GStreamer-CRITICAL **: 01:53:20.122: gst_caps_get_structure: assertion "
    "'GST_IS_CAPS (caps)' failed\n"
    "(python3:177): GStreamer-CRITICAL **: 01:53:20.122: gst_structure_get_int: assertion "
    "'structure != NULL' failed\n"
    "(python3:177): GStreamer-CRITICAL **: 01:53:20.123: gst_structure_get_fraction: assertion "
    "'structure != NULL' failed\n";
// Counted as abandoned like the paragraph above, though it comes from OpenCV's own log and has
// that log's form.
const char* const gaveUp =
    "[ WARN:1@12.598] global ./modules/videoio/src/cap_gstreamer.cpp (1356) open OpenCV | "
    "GStreamer warning: unable to start pipeline\n";
// The same "[ WARN" form as the line before, but no noise: unless the log was asked for, it must
// be counted as unknown.
const char* const selectTimeout =
    "[ WARN:0@10.2] global ./modules/videoio/src/cap_v4l.cpp (1000) tryIoctl "
    "VIDEOIO(V4L2:/dev/video0): select() timeout.\n";

// What was written and whether the user asked for OpenCV's log go in; the text passed on, the
// three counts and the first unknown line are what must come out.
struct SortCase {
    const char* name;
    std::string written;
    bool openCvLogAsked;
    std::string passed;
    int abandoned;
    int unnegotiated;
    int unknown;
    std::string firstUnknown;
};

// Passing on and counting are separate: with the log asked for, the line about giving up is passed
// on and still counts as abandoned, while the select() timeout is passed on and counts nowhere.
const SortCase sortCases[] = {
    {"NothingWritten", "", false, "", 0, 0, 0, ""},
    {"DisposeParagraphsAreNoise", std::string(disposeParagraph) + disposeParagraph, false, "", 2, 0,
     0, ""},
    {"OpenCvGivingUpOnItsPipelineIsNoise", gaveUp, false, "", 1, 0, 0, ""},
    {"OpenCvGivingUpPassesOnWhenItsLogWasAsked", gaveUp, true, gaveUp, 1, 0, 0, ""},
    {"OpenCvReadingTheFormatOfAnUnagreedPipelineIsNoise", unnegotiated, false, "", 0, 3, 0, ""},
    {"TheToolsOwnLinesPassOn", "webcam-check: a line of the tool's\n", false,
     "webcam-check: a line of the tool's\n", 0, 0, 0, ""},
    {"AnOpenCvLineNotAskedForIsCounted", selectTimeout, false, "", 0, 0, 1,
     std::string(selectTimeout, std::string(selectTimeout).size() - 1)},
    {"AnOpenCvLineAskedForPassesOn", selectTimeout, true, selectTimeout, 0, 0, 0, ""},
    {"AnotherGlibParagraphIsCountedWithItsText",
     "(webcam-check:9): GStreamer-WARNING **: 10:00:00.000: \nsomething new\nand more\n", false, "",
     0, 0, 3, "(webcam-check:9): GStreamer-WARNING **: 10:00:00.000: something new"},
    {"AnotherGStreamerAssertionIsCounted",
     "(webcam-check:9): GStreamer-CRITICAL **: 10:00:00.000: gst_pad_push: assertion "
     "'GST_IS_PAD (pad)' failed\n",
     false, "", 0, 0, 1,
     "(webcam-check:9): GStreamer-CRITICAL **: 10:00:00.000: gst_pad_push: assertion "
     "'GST_IS_PAD (pad)' failed"},
    {"ALineAfterANoiseParagraphIsStillCounted", std::string(disposeParagraph) + "libv4l2: error\n",
     false, "", 1, 0, 1, "libv4l2: error"},
    {"ALineWithoutItsEnd", "half a line", false, "", 0, 0, 1, "half a line"},
};

// GoogleTest finds this by the argument's type and shows the case's name when a test fails,
// instead of the struct's bytes.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class LibraryOutput : public testing::TestWithParam<SortCase> {};

TEST_P(LibraryOutput, IsSortedByWhoWroteIt) {
    const SortCase& c = GetParam();
    LibraryMessages messages;
    // This call fills the tally that the lines below read, so it has to come first.
    EXPECT_EQ(sortLibraryOutput(messages, c.written, c.openCvLogAsked), c.passed);
    EXPECT_EQ(messages.abandoned, c.abandoned);
    EXPECT_EQ(messages.unnegotiated, c.unnegotiated);
    // Unknown text is counted by lines, not paragraphs: the GLib warning with two lines under it
    // gives 3.
    EXPECT_EQ(messages.unknown, c.unknown);
    // Kept without its line break. A GLib header that ends in nothing but its time is joined with
    // the line after it, so that the text says something.
    EXPECT_EQ(messages.firstUnknown, c.firstUnknown);
}

INSTANTIATE_TEST_SUITE_P(Lines, LibraryOutput, testing::ValuesIn(sortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain test may share the name, since the cases above run under Lines/LibraryOutput.
TEST(LibraryOutput, OnlyLinesTheToolDoesNotKnowAreSaid) {
    LibraryMessages messages;
    sortLibraryOutput(messages, disposeParagraph, false);
    EXPECT_FALSE(judgeLibraryMessages(messages, 0, "mode"));

    // The tally adds up over calls, so the noise from the first call is still in it; the finding
    // must say 2 lines all the same. The colour code stands in the second line, which is not
    // quoted.
    sortLibraryOutput(messages, "first\nsecond\x1b[31m\n", false);
    const std::optional<Finding> said = judgeLibraryMessages(messages, 2, "mode");
    ASSERT_TRUE(said);
    EXPECT_EQ(said->facts["lines"], 2);
    EXPECT_EQ(sentenceOf(*said),
              "while camera 2 was read in a mode it offers, OpenCV or a library under it wrote "
              "2 lines this tool does not know; the first: \"first\"");
}

}  // namespace
