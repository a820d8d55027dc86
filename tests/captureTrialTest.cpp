// The capture trial on a camera faked by subclassing the library's capture type.
#include "capture/captureTrial.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>

#include "tests/scriptedCamera.h"

namespace {

// Runs the capture trial on a ScriptedCamera and compares everything it writes, word for word,
// with the texts kept here. A case gives the script and the expected number of reads and verdict,
// and the parameterised test runs it with and without a preview window. The camera also records
// what had been written and whether the window was open when it was released, which lets the tests
// check the order of closing, releasing and judging. The last test goes through the real opening
// by device number.
const std::string opened =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n";
// Comes between the opening lines and the verdict, and only when no preview is asked for.
const std::string headless = "No display found: reading the frames without a preview window.\n";
const std::string compatible =
    "Your webcam is compatible with OpenCV.\n"
    "Press Enter to exit.\n";
const std::string notReadable =
    "Your webcam can not be read by OpenCV.\n"
    "If possible, try the following: \n"
    "- install/update latest drivers\n"
    "- disable webcam splitting software\n"
    "- use a different webcam\n"
    "Press Enter to exit.\n";

// `expectedReads` includes the read that failed: a failure on read 7 gives 7, although only 6
// frames were usable.
struct TrialCase {
    const char* name;
    std::function<Read(int)> script;
    int expectedReads;
    bool expectedCompatible;
};

// Read n goes wrong as `failure` says; every read before it delivers a frame.
std::function<Read(int)> failingAt(int n, Read failure) {
    // Captured by value, since the script is called long after this function has returned.
    return [=](int read) { return read == n ? failure : Read::Frame; };
}

// SixtyUsableFrames and FiftyNineThenEmpty both take 60 reads and differ only in the verdict: the
// sixtieth frame must be usable too.
const TrialCase trialCases[] = {
    {"SixtyUsableFrames", [](int) { return Read::Frame; }, 60, true},
    {"EmptyFirstFrame", failingAt(1, Read::Empty), 1, false},
    {"FiftyNineThenEmpty", failingAt(60, Read::Empty), 60, false},
    {"RowsButNoColumns", failingAt(5, Read::NoColumns), 5, false},
    {"FailedGrab", failingAt(7, Read::GrabFails), 7, false},
    // The library left its last full-size buffer in the frame but said no frame came.
    {"FullSizeFrameFromAFailedRead", failingAt(2, Read::Stale), 2, false},
    {"ExceptionOnTenthRead", failingAt(10, Read::Throws), 10, false},
    {"NonLibraryException", failingAt(3, Read::ThrowsOther), 3, false},
};

void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class Trial : public testing::TestWithParam<std::tuple<TrialCase, bool>> {
protected:
    // Qt reads this variable when its first window is made, so it must be set before any test here
    // opens one; it lets windows work without a display.
    static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

TEST_P(Trial, ReadsUntilTheFirstUnusableFrameThenClosesReleasesAndJudges) {
    const auto& [c, showPreview] = GetParam();
    ScriptedCamera camera(c.script);
    std::ostringstream out;
    // Gives the camera the stream the trial writes to, so that it can copy the text written so far
    // when it is released.
    camera.out = &out;

    runCaptureTrialOn(camera, showPreview, out);

    EXPECT_EQ(out.str(), opened + (showPreview ? "" : headless) +
                             (c.expectedCompatible ? compatible : notReadable));
    EXPECT_EQ(camera.reads, c.expectedReads);
    EXPECT_EQ(camera.readsWithWindow, showPreview ? c.expectedReads : 0);
    // The window is closed and the device released before the verdict is written.
    EXPECT_TRUE(camera.released);
    EXPECT_FALSE(camera.windowOpenAtRelease);
    // Only the opening lines, without a verdict, may be there at release; the full text checked
    // above could not show that order.
    EXPECT_EQ(camera.outputAtRelease, opened + (showPreview ? "" : headless));
    EXPECT_FALSE(previewWindowOpen());
}

// Eight cases, each with and without a preview, make 16 tests; the suffix keeps the two names of a
// case apart.
INSTANTIATE_TEST_SUITE_P(Frames, Trial,
                         testing::Combine(testing::ValuesIn(trialCases), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithPreview" : "Headless");
                         });

TEST(TrialNotOpened, WritesOneLineAndTouchesNothing) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScriptedCamera camera([](int) { return Read::Frame; }, false);
    std::ostringstream out;
    runCaptureTrialOn(camera, true, out);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    EXPECT_EQ(camera.reads, 0);
    // A camera that never opened is not released by the trial either.
    EXPECT_FALSE(camera.released);
    EXPECT_FALSE(previewWindowOpen());
}

TEST(TrialFailuresOutsideTheFrameLoop, DoNotEndTheTrial) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScriptedCamera unanswered([](int) { return Read::Frame; });
    // An exception from the check itself must be treated like the answer that the camera is not
    // open.
    unanswered.throwOnOpenCheck = true;
    std::ostringstream out;
    runCaptureTrialOn(unanswered, true, out);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    EXPECT_EQ(unanswered.reads, 0);

    ScriptedCamera stuck([](int) { return Read::Frame; });
    // Release comes after the 60 usable frames, so an error there must not change the verdict.
    stuck.throwOnRelease = true;
    out.str("");
    runCaptureTrialOn(stuck, true, out);
    EXPECT_EQ(out.str(), opened + compatible);
    EXPECT_FALSE(previewWindowOpen());
}

TEST(TrialPreview, AWindowClosedByTheUserComesBackAndTheTrialGoesOn) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int reopenedAt = 0;
    ScriptedCamera camera([&](int n) {
        // Closes the window during read 20. Showing that frame has to bring it back, so by read 21
        // it is open again; otherwise reopenedAt stays 0.
        if (n == 20) cv::destroyWindow("Preview");
        if (n == 21 && previewWindowOpen()) reopenedAt = n;
        return Read::Frame;
    });
    std::ostringstream out;
    runCaptureTrialOn(camera, true, out);
    EXPECT_EQ(out.str(), opened + compatible);
    EXPECT_EQ(reopenedAt, 21);
}

TEST(TrialOnNoCamera, ANumberWithoutADeviceIsNotOpened) {
    // This entry point takes no stream and writes to standard output, so that has to be captured.
    testing::internal::CaptureStdout();
    runCaptureTrial(99);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Device could not be opened. Press Enter to exit.\n");
}

}  // namespace
