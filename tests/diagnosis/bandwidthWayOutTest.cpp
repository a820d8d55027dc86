// The modes a camera refused USB bandwidth is read in beside the others, and what was proven.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/bandwidthWayOut.h"
#include "diagnosis/words/sentences.h"

namespace {

// A webcam as cheap ones come: raw YUYV up to 640x480 at 30 fps, MJPG up to 1280x720.
const std::vector<FormatOffer> webcam{
    {"YUYV", "YUYV 4:2:2", {320, 240}, {640, 480}, 30, 30, {{{320, 240}, 30}, {{640, 480}, 30}}},
    {"MJPG", "Motion-JPEG", {640, 480}, {1280, 720}, 30, 30, {{{640, 480}, 30}, {{1280, 720}, 30}}},
};

// Writes each mode as "640x480:YUYV@15 " with a blank after every one, the last included, which is
// why the expected texts end in a blank. The rate is cut to a whole number and setFourcc is left
// out, so neither a fraction nor that flag is compared.
std::string modesText(const std::vector<CameraMode>& modes) {
    std::string text;
    for (const CameraMode& mode : modes) {
        text += std::to_string(mode.size.width) + "x" + std::to_string(mode.size.height) + ":" +
                mode.fourcc + "@" + std::to_string(static_cast<int>(mode.fps)) + " ";
    }
    return text;
}

// For a refused 640x480 YUYV at 30 fps the webcam has all three ways out: MJPG at the same size
// and rate, YUYV at 320x240, and YUYV at 15 fps. At 320x240 there is no MJPG and nothing smaller,
// so only half the rate remains. When 60 fps was refused, offers that reach only 30 fps are not
// taken as MJPG or as a smaller size, and the list is just 640x480 at 30.
TEST(LighterModes, AreMjpgThenASmallerSizeThenHalfTheRateAndOnlyWhatIsOffered) {
    const struct {
        const char* name;
        CameraMode refused;
        std::vector<FormatOffer> offers;
        std::string lighter;
    } cases[] = {
        {"raw",
         {{640, 480}, "YUYV", 30, true},
         webcam,
         "640x480:MJPG@30 320x240:YUYV@30 640x480:YUYV@15 "},
        {"the smallest raw size", {{320, 240}, "YUYV", 30, true}, webcam, "320x240:YUYV@15 "},
        {"already MJPG",
         {{1280, 720}, "MJPG", 30, true},
         webcam,
         "640x480:MJPG@30 1280x720:MJPG@15 "},
        {"no MJPG",
         {{640, 480}, "YUYV", 30, true},
         {webcam[0]},
         "320x240:YUYV@30 640x480:YUYV@15 "},
        {"MJPG slower than the rate",
         {{640, 480}, "YUYV", 60, true},
         {webcam[0], {"MJPG", "", {640, 480}, {640, 480}, 30, 30, {{{640, 480}, 30}}}},
         "640x480:YUYV@30 "},
        {"nothing told", {{640, 480}, "YUYV", 30, true}, {}, ""},
    };
    for (const auto& c : cases) {
        // All cases share one assertion, so the name is needed to tell which of them failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modesText(lighterModes(c.refused, c.offers)), c.lighter);
    }
}

// Buses 1 and 2 hang on the same controller and bus 3 on another, so the sentence has to name two
// controllers and not three.
const Facts controllers = Facts::parse(
    R"([{"bus": 1, "controller": "0000:00:14.0"}, {"bus": 2, "controller": "0000:00:14.0"},
        {"bus": 3, "controller": "0000:03:00.0"}])");

TEST(WayOut, SaysWhatStreamedBesideTheOthersOrThatNothingDid) {
    const CameraMode yuyv{{640, 480}, "YUYV", 30, true};
    // Serves in turn as a mode tried without success and as one of several that failed; in the
    // last call nothing was tried at all.
    const CameraMode mjpg{{640, 480}, "MJPG", 30, true};
    const CameraMode small{{320, 240}, "YUYV", 30, true};
    // MJPG was tried first and refused too, then the smaller picture streamed. The sentence names
    // both refused modes, and leaves the controllers out since no other port is needed.
    EXPECT_EQ(sentenceOf(judgeWayOut(2, yuyv, {mjpg}, small, {0}, controllers)),
              "camera 2 streams beside camera 0 in 320x240 in YUYV at 30 fps, which asks less of "
              "the USB bandwidth: read together again, each delivered its 60 frames (refused in "
              "640x480 in YUYV at 30 fps, and in 640x480 in MJPG at 30 fps); the lines below "
              "read them so");
    // std::nullopt means that none of the tried modes streamed. Now the controllers matter,
    // because moving the camera to another one is the advice that remains.
    EXPECT_EQ(sentenceOf(judgeWayOut(3, yuyv, {mjpg, small}, std::nullopt, {0, 1}, controllers)),
              "camera 3 delivered no frame beside cameras 0 and 1 in any mode that asks less "
              "either (640x480 in MJPG at 30 fps or 320x240 in YUYV at 30 fps): it asks as much "
              "of the USB bandwidth whatever the mode, as many cameras do; only a port on another "
              "USB controller (this machine's: 0000:00:14.0 (buses 1 and 2), 0000:03:00.0 (bus "
              "3)), or one camera at a time, lets them stream");
    // An empty list of tried modes changes the reason to having none to offer, and an empty array
    // of controllers drops the bracket that would name them. Only the beginning is compared, as
    // the ending is that of the sentence above.
    EXPECT_THAT(sentenceOf(judgeWayOut(3, yuyv, {}, std::nullopt, {0}, Facts::array())),
                testing::StartsWith("camera 3 delivered no frame beside camera 0, and it offers "
                                    "no mode that asks less than 640x480 in YUYV at 30 fps; only "
                                    "a port on another USB controller, or one camera"));
}

}  // namespace
