// The trial on Windows, run under wine without an X server: no window can be created there,
// and a camera driver may never let go of its device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <opencv2/videoio/registry.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/cameraPlatform.h"
#include "capture/modeRead.h"
#include "capture/trial/captureTrial.h"
#include "diagnosis/mediaFoundation.h"
#include "tests/scriptedCamera.h"

namespace {

const std::string openedWithoutWindow =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n"
    "No display found: reading the frames without a preview window.\n";

TEST(TrialOnWindows, WithoutADesktopReadsTheSameFramesWithoutAWindow) {
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), openedWithoutWindow +
                             "Your webcam is compatible with OpenCV.\n"
                             "Press Enter to exit.\n");
    EXPECT_EQ(err.str().rfind("webcam-check: the preview window could not be created: ", 0), 0u)
        << err.str();
    EXPECT_NE(err.str().find("\nwebcam-check: read 60 frames of 64x48 in "), std::string::npos);
    EXPECT_EQ(camera->reads, 60);
    EXPECT_TRUE(camera->released);
}

TEST(TrialOnWindows, ADriverThatNeverLetsGoDoesNotKeepTheVerdictBack) {
    std::promise<void> letGo;
    std::shared_future<void> driverLetsGo = letGo.get_future().share();
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Stale; });
    camera->onRelease = [driverLetsGo] { driverLetsGo.wait(); };
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), openedWithoutWindow +
                             "Your webcam can not be read by OpenCV.\n"
                             "If possible, try the following: \n"
                             "- install/update latest drivers\n"
                             "- disable webcam splitting software\n"
                             "- use a different webcam\n"
                             "Press Enter to exit.\n");
    EXPECT_NE(err.str().find("webcam-check: the camera driver still holds the device: going on "
                             "without it\n"),
              std::string::npos)
        << err.str();

    // Let the release end, so that the test process ends as any other.
    letGo.set_value();
    for (int waited = 0; camera.use_count() > 1 && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(camera.use_count(), 1);
}

TEST(ModeOnWindows, DirectShowIsAskedForTheRateFirstAndTheFormatLast) {
    // A size set after the format, or a rate after either, rebuilds the graph without the format.
    ScriptedCamera camera([](int) { return Read::Frame; });
    askForMode(camera, {{1920, 1080}, "MJPG", 30, true});
    EXPECT_EQ(camera.sets,
              (std::vector<std::pair<int, double>>{
                  {cv::CAP_PROP_FPS, 30},
                  {cv::CAP_PROP_FRAME_WIDTH, 1920},
                  {cv::CAP_PROP_FRAME_HEIGHT, 1080},
                  {cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G')}}));
}

}  // namespace

namespace {

// As in OpenCV's usual Windows builds, a program that names no back end tries Media Foundation
// first, then DirectShow.
TEST(BackendsOnWindows, MediaFoundationIsBuiltInAndTriedBeforeDirectShow) {
    std::vector<cv::VideoCaptureAPIs> backends = cv::videoio_registry::getCameraBackends();
    const auto msmf = std::find(backends.begin(), backends.end(), cv::CAP_MSMF);
    const auto dshow = std::find(backends.begin(), backends.end(), cv::CAP_DSHOW);
    ASSERT_NE(msmf, backends.end());
    ASSERT_NE(dshow, backends.end());
    EXPECT_LT(msmf, dshow);
}

}  // namespace

// What OpenCV's Media Foundation back end calls, as it makes a source reader's attributes, to
// read whether hardware transforms are wanted; declared in a header OpenCV does not install.
namespace cv::utils {
bool getConfigurationParameterBool(const char* name, bool defaultValue);
}

namespace {

TEST(BackendsOnWindows, TheHardwareTransformsVariableSetIsWhatOpenCvReads) {
    const char* name = hardwareTransformsVariable.c_str();
    const std::optional<std::string> before = setEnvironment(name, "0");
    EXPECT_FALSE(cv::utils::getConfigurationParameterBool(name, true));
    setEnvironment(name, before);
    EXPECT_EQ(cv::utils::getConfigurationParameterBool(name, true), before != "0");
}

}  // namespace
