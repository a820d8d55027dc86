// The trial where no window can be created: the Windows tool under wine without an X server.
#include <gtest/gtest.h>

#include <sstream>

#include "capture/captureTrial.h"
#include "tests/scriptedCamera.h"

namespace {

TEST(TrialWithoutDesktop, ReadsTheSameFramesWithoutAWindow) {
    // With no picture set, each read delivers a fresh random frame of 48 rows and 64 columns.
    ScriptedCamera camera([](int) { return Read::Frame; });
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, true, out, err);
    // Compared whole, so one extra or missing line fails the test.
    EXPECT_EQ(out.str(),
              "Device succesfully opened!\n"
              "Attempting to read image data...\n"
              "\n"
              "No display found: reading the frames without a preview window.\n"
              "Your webcam is compatible with OpenCV.\n"
              "Press Enter to exit.\n");
    // rfind from position 0 can match only at the very start; the reason after the colon is left
    // open.
    EXPECT_EQ(err.str().rfind("webcam-check: the preview window could not be created: ", 0), 0u)
        << err.str();
    // The leading newline ties the message to the start of a line, and the time after "in" may
    // vary.
    EXPECT_NE(err.str().find("\nwebcam-check: read 60 frames of 64x48 in "), std::string::npos);
    EXPECT_EQ(camera.reads, 60);
    EXPECT_TRUE(camera.released);
}

}  // namespace
