// What a program meets through Media Foundation: a slow open tried again without hardware
// transforms, and what OpenCV 4.6's back end takes of the modes and settings proven elsewhere.
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "diagnosis/mediaFoundation.h"
#include "tests/sentenceLines.h"

namespace {

// Checks the sentences told about Media Foundation word for word, against results made up here, so
// no camera is opened. Small builders make the outcomes of a read and the settings; the tests hand
// them to the judging functions and compare each finding's sentence with text put together from
// shared pieces. A change of wording in the program therefore has to be made here too.
ModeRead openedIn(double openSeconds, int frames, std::string error = {}) {
    ModeRead read;
    read.opened = true;
    read.openSeconds = openSeconds;
    read.frames = frames;
    read.error = std::move(error);
    return read;
}

// Leaves opened at its default, which is what tells this outcome from a camera that opened but
// gave no frame.
ModeRead notOpened(std::string error) {
    ModeRead read;
    read.error = std::move(error);
    return read;
}

// Only finished is set: a read given up on has no time, frame count or error to report.
ModeRead late() {
    ModeRead read;
    read.finished = false;
    return read;
}

// Holds for each case below because the first read is the same in all of them: camera 1, opened in
// 24 s.
const std::string opening =
    "Media Foundation took 24.00 s to open camera 1; opened again with "
    "OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS=0, without its hardware transforms, ";
// The ending for a second try that gave no frames. The case that was only a little faster names
// the same way out, but after a semicolon, so it spells it out itself.
const std::string otherWay =
    ": cv::VideoCapture(1, cv::CAP_DSHOW) reads it through DSHOW, as this tool did";

TEST(WithoutHardwareTransforms, ItHelpedOnlyWhenTheCameraOpenedMuchFasterAndDelivered) {
    struct Case {
        const char* name;
        ModeRead again;
        std::string said;  // after the opening
    };
    // Speed alone is not enough: 0.8 s with 30 frames helped, while 0.5 s with no frame did not.
    // Nor is any gain enough: 13 s against 24 s still counts as slow. The exact limit lies
    // somewhere between and is not fixed by these cases.
    const Case cases[] = {
        {"much faster", openedIn(0.8, 30),
         "it opened in 0.80 s and read 30 frames: a program opens it as fast with "
         "OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS set to 0 before it opens the camera (the lines "
         "below)"},
        {"a little faster", openedIn(13, 30),
         "it opened in 13.00 s and read 30 frames: its hardware transforms are not what slows "
         "it here; cv::VideoCapture(1, cv::CAP_DSHOW) reads it through DSHOW, as this tool did"},
        {"fast but no frame", openedIn(0.5, 0, "grab failed"),
         "it opened in 0.50 s but read no frame (OpenCV raised: grab failed)" + otherWay},
        {"not opened", notOpened("no source reader"),
         "it did not open (OpenCV raised: no source reader)" + otherWay},
        {"not in time", late(),
         "it had not opened and read it when the tool stopped waiting (after 30 s)" + otherWay},
    };
    for (const Case& c : cases) {
        // The last argument is the time the tool waited, in seconds; it shows up only in the
        // sentence for the read that did not finish.
        const Findings told = withoutHardwareTransforms(1, openedIn(24, 30), c.again, "DSHOW", 30);
        // Stops the test here when nothing was told, since the lines below read told[0].
        ASSERT_FALSE(told.empty()) << c.name;
        EXPECT_EQ(sentenceOf(told[0]), opening + c.said) << c.name;
        const bool helped = told[0].facts["helped"];
        // Four findings are the result itself plus the C++, Python and environment advice; without
        // help only the result is told, so nobody is advised to set a variable that gains nothing.
        EXPECT_EQ(told.size(), helped ? 4u : 1u) << c.name << ": the lines only once it helped";
    }
}

// Order matters inside each snippet: the variable has to be in the process's environment by the
// time the capture is constructed.
TEST(WithoutHardwareTransforms, TheLinesSetTheVariableBeforeTheCameraIsOpened) {
    const Findings told =
        withoutHardwareTransforms(1, openedIn(24, 30), openedIn(0.8, 30), "DSHOW", 30);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(sentenceOf(told[1]),
              "to open camera 1 through Media Foundation without its hardware transforms, in "
              "C++, before the camera is opened: "
              "_putenv_s(\"OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS\", \"0\"); "
              "cv::VideoCapture camera(1, cv::CAP_MSMF);");
    EXPECT_EQ(sentenceOf(told[2]),
              "to open camera 1 through Media Foundation without its hardware transforms, in "
              "Python, before the camera is opened: import os; "
              "os.environ[\"OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS\"] = \"0\"; camera = "
              "cv2.VideoCapture(1, cv2.CAP_MSMF)");
    // Needs no change to the program, which inherits the variable from the shell. The two shells
    // write it differently, so both forms are given.
    EXPECT_EQ(sentenceOf(told[3]),
              "or set it in the environment the program starts with: set "
              "OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS=0 in a Command Prompt, "
              "$env:OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS = \"0\" in PowerShell");
}

// The middle of the sentence is the same for both modes; the mode itself and the ending change.
// The first mode, with its flag true, ends in advice to open through DSHOW to be sure of MJPG; the
// second, with the flag false, points to the lines already proven.
TEST(MediaFoundationModes, TakesTheSizeAndRateButNoFormat) {
    const std::string takes =
        "where a program reads camera 0 through Media Foundation (cv::VideoCapture(0) in "
        "OpenCV's usual Windows builds), OpenCV 4.6 takes of ";
    const std::string rule =
        " only the size and the rate: it opens the camera's format closest in size (the larger "
        "of two as close), then in rate, the first the camera lists of those as close; "
        "CAP_PROP_FOURCC there picks only what it converts to (0 BGR, 1 RGB, 2 GRAY, 3 YUYV) and "
        "refuses a format's code";
    EXPECT_EQ(sentenceOf(mediaFoundationModes(0, {{1280, 720}, "MJPG", 30, true}, "DSHOW")),
              takes + "1280x720 in MJPG at 30 fps" + rule +
                  ": to be sure of MJPG, open it with cv::VideoCapture(0, cv::CAP_DSHOW) as above");
    EXPECT_EQ(sentenceOf(mediaFoundationModes(0, {{640, 480}, "YUY2", 60, false}, "DSHOW")),
              takes + "640x480 in YUY2 at 60 fps" + rule +
                  "; the lines above, through DSHOW, are the ones proven here");
}

// Fills only the name and the property; the other members keep their defaults.
CameraControl setting(const char* name, int property) {
    CameraControl control;
    control.name = name;
    control.property = property;
    return control;
}

TEST(MediaFoundationSettings, NamesWhatItReachesUnderAnotherPropertyAndTheWindowItLacks) {
    const std::string start =
        "where a program sets camera 0 through Media Foundation (cv::VideoCapture(0) in OpenCV's "
        "usual Windows builds), OpenCV 4.6 reaches its settings with the same properties";
    const std::string window =
        "; CAP_PROP_SETTINGS, the driver's own settings window, it does not open: "
        "camera.set(cv::CAP_PROP_SETTINGS, 1) opens it on cv::VideoCapture(0, cv::CAP_DSHOW) "
        "only";
    // Covers a setting reached with the same property, one reached under another, and one whose
    // property is -1, which the expected sentence leaves out.
    const std::vector<CameraControl> withWhiteBalance = {
        setting("brightness", cv::CAP_PROP_BRIGHTNESS),
        setting("white_balance", cv::CAP_PROP_WHITE_BALANCE_BLUE_U), setting("privacy", -1)};
    EXPECT_EQ(sentenceOf(mediaFoundationSettings(0, withWhiteBalance, "DSHOW")),
              start +
                  ", save white_balance, which there is CAP_PROP_TEMPERATURE "
                  "(CAP_PROP_WHITE_BALANCE_BLUE_U through DSHOW)" +
                  window);
    // With brightness alone the clause about white balance disappears, while the one about the
    // settings window stays.
    EXPECT_EQ(sentenceOf(mediaFoundationSettings(0, {withWhiteBalance[0]}, "DSHOW")),
              start + window);
}

}  // namespace
