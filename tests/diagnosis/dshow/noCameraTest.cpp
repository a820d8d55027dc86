// Why DirectShow lists no camera, from a device list as the system's could hold it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/dshow/noCamera.h"
#include "diagnosis/words/sentences.h"

namespace {

// Checks the sentences that explainNoDirectShowCamera produces from a list of the cameras Windows
// knows. Each test builds such a list, and the findings pass through sentenceOf so that the
// wording is compared in the order the findings came. ElementsAre also fixes their number, so an
// extra sentence fails a test.
std::vector<std::string> sentencesOf(const Findings& findings) {
    std::vector<std::string> sentences;
    for (const Finding& finding : findings) sentences.push_back(sentenceOf(finding));
    return sentences;
}

TEST(NoDirectShowCamera, NoCameraKnownAtAll) {
    EXPECT_THAT(sentencesOf(explainNoDirectShowCamera({})),
                testing::ElementsAre("no camera was found: DirectShow lists no video input "
                                     "device, and Windows knows no camera or imaging device: "
                                     "connect a camera, or install its driver"));
}

TEST(NoDirectShowCamera, ADisabledCameraAndOneWithAProblemAreNamed) {
    // The second camera is enabled and has problem code 0. It counts towards the three in the
    // first sentence but gets no sentence of its own. The first is reported as disabled, without
    // its code 22.
    const std::vector<SystemCamera> cameras = {
        {"Integrated Webcam", "Camera", true, 22},
        {"Windows Hello IR Camera", "Camera", false, 0},
        {"USB2.0 PC CAMERA", "Image", false, 28},
    };
    EXPECT_THAT(
        sentencesOf(explainNoDirectShowCamera(cameras)),
        testing::ElementsAre(
            "no camera was found: DirectShow lists no video input device, though Windows knows "
            "3 camera or imaging devices",
            "Windows knows the camera \"Integrated Webcam\" (Camera class) but it is disabled: "
            "enable it in the Device Manager (or in Settings, Bluetooth & devices, Cameras)",
            "Windows knows the camera \"USB2.0 PC CAMERA\" (Image class) but it has problem code "
            "28: open it in the Device Manager, which says what the code means; reinstall its "
            "driver, or unplug it and plug it in again"));
}

TEST(NoDirectShowCamera, CamerasThatWorkButDirectShowDoesNotListAreSaidToBeMediaFoundations) {
    // With no faulty camera in the list, the single sentence itself has to carry the explanation.
    EXPECT_THAT(sentencesOf(explainNoDirectShowCamera({{"IR Camera", "Camera", false, 0}})),
                testing::ElementsAre(testing::HasSubstr(
                    "though Windows knows 1 camera or imaging device that works: it is one that "
                    "only Media Foundation reaches")));
}

}  // namespace
