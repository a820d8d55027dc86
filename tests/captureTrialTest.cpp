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

namespace {

const std::string opened =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n";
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

// Whether "Preview" exists, in automatic size. Qt answers -1 for a window it does not
// know, and throws when it has no window at all.
bool previewWindowOpen() {
    try {
        return cv::getWindowProperty("Preview", cv::WND_PROP_AUTOSIZE) == cv::WINDOW_AUTOSIZE;
    } catch (const cv::Exception&) {
        return false;
    }
}

// A camera whose every read is decided by the test: read n (from 1) gives frameFor(n).
class ScriptedCamera : public cv::VideoCapture {
public:
    explicit ScriptedCamera(std::function<cv::Mat(int)> frameFor, bool opens = true)
        : frameFor_(std::move(frameFor)), opens_(opens) {}

    bool isOpened() const override {
        if (throwOnOpenCheck) throw cv::Exception(cv::Error::StsError, "no camera", "", "", 0);
        return opens_ && !released;
    }

    bool read(cv::OutputArray image) override {
        ++reads;
        if (previewWindowOpen()) ++readsWithWindow;
        const cv::Mat frame = frameFor_(reads);
        frame.copyTo(image);
        return !frame.empty();
    }

    void release() override {
        if (throwOnRelease) throw cv::Exception(cv::Error::StsError, "stuck", "release", "", 0);
        released = true;
        windowOpenAtRelease = previewWindowOpen();
        outputAtRelease = out ? out->str() : "";
    }

    bool throwOnOpenCheck = false;
    bool throwOnRelease = false;
    int reads = 0;
    int readsWithWindow = 0;
    bool released = false;
    bool windowOpenAtRelease = false;
    std::string outputAtRelease;
    const std::ostringstream* out = nullptr;

private:
    std::function<cv::Mat(int)> frameFor_;
    bool opens_;
};

cv::Mat usableFrame() { return cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 128, 255)); }

struct TrialCase {
    const char* name;
    std::function<cv::Mat(int)> frameFor;
    int expectedReads;
    bool expectedCompatible;
};

const TrialCase trialCases[] = {
    {"SixtyUsableFrames", [](int) { return usableFrame(); }, 60, true},
    {"EmptyFirstFrame", [](int) { return cv::Mat(); }, 1, false},
    {"FiftyNineThenEmpty", [](int n) { return n < 60 ? usableFrame() : cv::Mat(); }, 60, false},
    {"RowsButNoColumns", [](int n) { return n < 5 ? usableFrame() : cv::Mat(48, 0, CV_8UC3); },
     5, false},
    {"ExceptionOnTenthRead",
     [](int n) {
         if (n == 10) throw cv::Exception(cv::Error::StsError, "camera gone", "read", "", 0);
         return usableFrame();
     },
     10, false},
    {"NonLibraryException",
     [](int n) {
         if (n == 3) throw 42;
         return usableFrame();
     },
     3, false},
};

void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

class Trial : public testing::TestWithParam<std::tuple<TrialCase, bool>> {
protected:
    static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

TEST_P(Trial, ReadsUntilTheFirstUnusableFrameThenClosesReleasesAndJudges) {
    const auto& [c, showPreview] = GetParam();
    ScriptedCamera camera(c.frameFor);
    std::ostringstream out;
    camera.out = &out;

    runCaptureTrialOn(camera, showPreview, out);

    EXPECT_EQ(out.str(), opened + (showPreview ? "" : headless) +
                             (c.expectedCompatible ? compatible : notReadable));
    EXPECT_EQ(camera.reads, c.expectedReads);
    EXPECT_EQ(camera.readsWithWindow, showPreview ? c.expectedReads : 0);
    // The window is closed and the device released before the verdict is written.
    EXPECT_TRUE(camera.released);
    EXPECT_FALSE(camera.windowOpenAtRelease);
    EXPECT_EQ(camera.outputAtRelease, opened + (showPreview ? "" : headless));
    EXPECT_FALSE(previewWindowOpen());
}

INSTANTIATE_TEST_SUITE_P(Frames, Trial,
                         testing::Combine(testing::ValuesIn(trialCases), testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithPreview" : "Headless");
                         });

TEST(TrialNotOpened, WritesOneLineAndTouchesNothing) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScriptedCamera camera([](int) { return usableFrame(); }, false);
    std::ostringstream out;
    runCaptureTrialOn(camera, true, out);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    EXPECT_EQ(camera.reads, 0);
    EXPECT_FALSE(camera.released);
    EXPECT_FALSE(previewWindowOpen());
}

TEST(TrialFailuresOutsideTheFrameLoop, DoNotEndTheTrial) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScriptedCamera unanswered([](int) { return usableFrame(); });
    unanswered.throwOnOpenCheck = true;
    std::ostringstream out;
    runCaptureTrialOn(unanswered, true, out);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    EXPECT_EQ(unanswered.reads, 0);

    ScriptedCamera stuck([](int) { return usableFrame(); });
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
        if (n == 20) cv::destroyWindow("Preview");
        if (n == 21 && previewWindowOpen()) reopenedAt = n;
        return usableFrame();
    });
    std::ostringstream out;
    runCaptureTrialOn(camera, true, out);
    EXPECT_EQ(out.str(), opened + compatible);
    EXPECT_EQ(reopenedAt, 21);
}

TEST(TrialOnNoCamera, ANumberWithoutADeviceIsNotOpened) {
    testing::internal::CaptureStdout();
    runCaptureTrial(99);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Device could not be opened. Press Enter to exit.\n");
}

}  // namespace
