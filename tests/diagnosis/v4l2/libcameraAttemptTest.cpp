// The libcamera attempt: a helper process run with a deadline (played by small shell
// scripts), and the sentences its outcomes become.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "diagnosis/v4l2/libcameraAttempt.h"
#include "tests/sentenceLines.h"

namespace {

// Tests the two halves of the libcamera attempt separately. Here runHelper runs a script through
// /bin/sh, and the first tests check what it keeps of the output and how it tells an exit, a
// signal, a timeout and a failed start apart. The later tests skip the process: they build a
// HelperResult by hand, pass it to describeLibcameraAttempt and compare the sentences. The
// report's text lines, such as "camera", "pipeline" and "frames", are what joins the two halves.
HelperResult runScript(const std::string& script, std::chrono::seconds deadline) {
    return runHelper({"/bin/sh", "-c", script}, deadline);
}

TEST(RunHelper, KeepsItsReportAndHowItEnded) {
    // The exit status of 3 is neither 0 nor 1, so it cannot be mistaken for a default or a general
    // failure.
    const HelperResult done =
        runScript("echo camera one; echo noise >&2; echo frames 30 64x48 1.00; exit 3",
                  std::chrono::seconds(20));
    EXPECT_TRUE(done.started);
    EXPECT_EQ(done.output, "camera one\nframes 30 64x48 1.00\n");  // standard error is not kept
    EXPECT_EQ(done.exitStatus, 3);
    EXPECT_EQ(done.signal, 0);
    EXPECT_FALSE(done.timedOut);
}

// $$ is the shell's own process id, so the script kills itself. What it wrote before must still be
// there, as the report up to a crash is what tells how far the attempt got.
TEST(RunHelper, ACrashIsASignalNotTheEndOfTheTool) {
    const HelperResult crashed =
        runScript("echo camera one; kill -SEGV $$", std::chrono::seconds(20));
    EXPECT_EQ(crashed.output, "camera one\n");
    EXPECT_EQ(crashed.signal, SIGSEGV);
}

TEST(RunHelper, AHangIsCutOffAtTheDeadline) {
    // Its output stays open too: the wait for the report must not outlast the deadline.
    const HelperResult hung = runScript("echo camera one; exec sleep 600", std::chrono::seconds(1));
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.output, "camera one\n");
}

TEST(RunHelper, AHelperThatWritesWithoutEndIsReadNoFurtherThanAReport) {
    // `yes` writes until it is stopped, so without a limit the output would grow for the whole two
    // seconds. What is kept is exactly 65536 bytes, even if that cuts a line in two.
    const HelperResult flood = runScript("yes camera", std::chrono::seconds(2));
    EXPECT_EQ(flood.output.size(), 64u * 1024);
}

// A program that cannot be run is told by `started`, so it is not confused with a helper that ran
// and failed.
TEST(RunHelper, AMissingProgramIsNotStarted) {
    EXPECT_FALSE(
        runHelper({"/nonexistent/webcam-check-libcamera"}, std::chrono::seconds(5)).started);
}

// `lines` holds whole sentences compared exactly, so a change of wording in the described outcome
// has to be made here too.
struct AttemptCase {
    const char* name;
    HelperResult result;
    std::vector<std::string> lines;
};

// The fields are started, output, exit status, signal and timed out. Rows that did not end by an
// exit are written out in full, with -1 as the exit status.
HelperResult exited(const std::string& output) { return {true, output, 0, 0, false}; }

// After the keyword comes the camera's id up to the next space, and then its name, which may
// contain spaces itself.
const std::string camera = "camera platform/vimc.0 Sensor B\n";
const std::string pipeline =
    "pipeline libcamerasrc ! videoconvert ! video/x-raw,format=BGR ! appsink\n";
// The rate is worked out from the report's frames and seconds: 30 / 2.88 = 10.4 fps.
const std::string reads =
    "libcamera camera \"platform/vimc.0 Sensor B\" reads: 30 frames of 1278x1080 in 2.88 s "
    "(10.4 fps) through OpenCV's GStreamer back end; open it with "
    "cv::VideoCapture(\"libcamerasrc ! videoconvert ! video/x-raw,format=BGR ! appsink\", "
    "cv::CAP_GSTREAMER)";

// The sentences depend on how far the report got as well as on how the process ended. A crash
// after a full read keeps the good news and adds a second sentence, and "after what is said above"
// appears only when something stands before it. "Stopped" gives the rate of the frames that did
// arrive, 12 / 1.00 = 12.0 fps. The 60 s in "TimedOut" is not in the result passed in, so it must
// match the deadline that describeLibcameraAttempt knows.
const AttemptCase attemptCases[] = {
    {"Read", exited(camera + pipeline + "opened 3.10\nframes 30 1278x1080 2.88\n"), {reads}},
    {"ReadThenCrashed",
     {true, camera + pipeline + "opened 3.10\nframes 30 1278x1080 2.88\n", -1, SIGSEGV, false},
     {reads,
      "libcamera ended the attempt with signal 11 (Segmentation fault), after what is "
      "said above"}},
    {"NotOpened",
     exited(camera + pipeline + "failed not opened\n"),
     {"OpenCV's GStreamer back end could not open libcamera camera \"platform/vimc.0 Sensor B\" "
      "with \"libcamerasrc ! videoconvert ! video/x-raw,format=BGR ! appsink\"; make sure "
      "libcamera-ipa is installed"}},
    {"Stopped",
     exited(camera + pipeline + "opened 3.10\nframes 12 1278x1080 1.00\nfailed read 13\n"),
     {"libcamera camera \"platform/vimc.0 Sensor B\" stopped: 12 frames of 1278x1080 in 1.00 s "
      "(12.0 fps), then read 13 failed, with \"libcamerasrc ! videoconvert ! "
      "video/x-raw,format=BGR ! appsink\""}},
    {"OpenedThenCrashed",
     {true, camera + pipeline + "opened 0.62\n", -1, SIGSEGV, false},
     {"the attempt to read libcamera camera \"platform/vimc.0 Sensor B\" with \"libcamerasrc ! "
      "videoconvert ! video/x-raw,format=BGR ! appsink\" ended before it had read its frames",
      "libcamera ended the attempt with signal 11 (Segmentation fault), after what is said "
      "above"}},
    {"CrashedBeforeAnyReport",
     {true, "", -1, SIGABRT, false},
     {"libcamera ended the attempt with signal 6 (Aborted)"}},
    {"TimedOut",
     {true, camera + pipeline, -1, 0, true},
     {"the libcamera attempt did not end within 60 s and was stopped (\"libcamerasrc ! "
      "videoconvert ! video/x-raw,format=BGR ! appsink\")"}},
    {"LibcameraMissing",
     exited("missing gstreamer1.0-libcamera\n"),
     {"the GStreamer elements that read libcamera's cameras into OpenCV are not all installed: "
      "sudo apt install gstreamer1.0-libcamera libcamera-ipa, then try again"}},
    {"NoCameraOnThatDevice",
     exited("cameras 0\n"),
     {"libcamera knows no camera on this media device (it lists 0); it finds cameras through "
      "udev, and needs libcamera-ipa for most"}},
    {"NoReport",
     {true, "", 1, 0, false},
     {"the libcamera attempt ended without a report (exit status 1)"}},
};

// Gives failures the case's name rather than a dump of the struct.
void PrintTo(const AttemptCase& c, std::ostream* os) { *os << c.name; }

TEST(LibcameraReport, AValueIsNoLongerThanAnyTheHelperWrites) {
    // Far longer than the 256 characters expected to be kept, so an overlong value in a damaged
    // report cannot swell the sentence.
    const std::string longName(100000, 'x');
    const Findings findings = describeLibcameraAttempt(
        exited("camera " + longName + "\n" + pipeline + "frames 30 1278x1080 2.88\n"));
    // Must hold before findings[0] is read.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].id, "libcamera.read");
    EXPECT_EQ(findings[0].facts["camera"].get<std::string>(), std::string(256, 'x'));
    EXPECT_LT(sentenceOf(findings[0]).size(), 1000u);
}

class LibcameraAttempt : public testing::TestWithParam<AttemptCase> {};

TEST_P(LibcameraAttempt, SaysWhatHappenedAndWhatToUse) {
    // Compares the vectors whole, so a missing, extra or reordered sentence fails as a wrong word
    // does.
    EXPECT_EQ(sentenceLines(describeLibcameraAttempt(GetParam().result)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LibcameraAttempt, testing::ValuesIn(attemptCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
