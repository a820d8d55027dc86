// The modes of --mode: what is read, and what is refused rather than guessed at.
#include <gtest/gtest.h>

#include "app/modeText.h"

namespace {

// One text and what parseModes should make of it. An fps of 0 and an empty fourcc stand for parts
// the text leaves out; in a refused row the values after understood are not compared.
struct ModeCase {
    const char* text;
    bool understood;
    int width, height;
    double fps;
    const char* fourcc;
};

// The upper limits are tried from both sides: 16384 and 1000 are taken, 16385 and 1001 refused.
// Spaces may only pad a short code to four characters, so "Y8" with two spaces is read as Y8,
// while "MJPG " makes five and is refused.
const ModeCase modeCases[] = {
    {"640x480", true, 640, 480, 0, ""},
    {"1280x720@30", true, 1280, 720, 30, ""},
    {"1280x720@30:MJPG", true, 1280, 720, 30, "MJPG"},
    {"1920x1080:YUYV", true, 1920, 1080, 0, "YUYV"},
    {"640x480@29.97", true, 640, 480, 29.97, ""},
    {"640x480@7.5:Y8  ", true, 640, 480, 7.5, "Y8"},  // as the tool names it, unpadded
    // Codes of fewer than four characters, as the tool prints them: a thermal camera's Y16.
    {"160x120@9:Y16", true, 160, 120, 9, "Y16"},
    {"640x360:Y8I", true, 640, 360, 0, "Y8I"},
    {"16384x16384@1000", true, 16384, 16384, 1000, ""},
    {"", false, 0, 0, 0, ""},
    {"640", false, 0, 0, 0, ""},
    {"640x", false, 0, 0, 0, ""},
    {"0x480", false, 0, 0, 0, ""},
    {"-640x480", false, 0, 0, 0, ""},
    {"16385x480", false, 0, 0, 0, ""},
    {"640X480", false, 0, 0, 0, ""},
    {"640x480@", false, 0, 0, 0, ""},
    {"640x480@0", false, 0, 0, 0, ""},
    {"640x480@1001", false, 0, 0, 0, ""},
    {"640x480@30.", false, 0, 0, 0, ""},
    {"640x480@1e3", false, 0, 0, 0, ""},
    {"640x480: MJP", false, 0, 0, 0, ""},
    {"640x480:MJPEG", false, 0, 0, 0, ""},
    {"640x480:MJ\"G", false, 0, 0, 0, ""},
    {"640x480@30:MJPG ", false, 0, 0, 0, ""},
    {" 640x480", false, 0, 0, 0, ""},
};

TEST(ModeText, OneModeIsReadExactlyOrRefused) {
    for (const ModeCase& c : modeCases) {
        const std::optional<std::vector<CameraMode>> modes = parseModes(c.text);
        ASSERT_EQ(modes.has_value(), c.understood) << c.text;
        // A refused row is done once its refusal is confirmed; there is no mode to look at.
        if (!modes) continue;
        ASSERT_EQ(modes->size(), 1u) << c.text;
        const CameraMode& mode = modes->front();
        EXPECT_EQ(mode.size, cv::Size(c.width, c.height)) << c.text;
        EXPECT_DOUBLE_EQ(mode.fps, c.fps) << c.text;
        EXPECT_EQ(mode.fourcc, c.fourcc) << c.text;
        // The flag must tell whether the text named a code: true for 1920x1080:YUYV, false for
        // 640x480.
        EXPECT_EQ(mode.setFourcc, !std::string(c.fourcc).empty()) << c.text;
    }
}

TEST(ModeText, AListGivesOneModeEachAndFailsAsAWhole) {
    const auto modes = parseModes("640x480@30:YUYV,1280x720@30:MJPG");
    ASSERT_TRUE(modes);
    ASSERT_EQ(modes->size(), 2u);
    EXPECT_EQ((*modes)[1].size, cv::Size(1280, 720));
    EXPECT_EQ((*modes)[1].fourcc, "MJPG");
    // A good mode does not survive a bad neighbour: "640x480,big" gives nothing at all, and an
    // empty place at the start, middle or end of the list counts as bad.
    for (const char* bad : {"640x480,", ",640x480", "640x480,,640x480", "640x480,big"}) {
        EXPECT_FALSE(parseModes(bad)) << bad;
    }
}

}  // namespace
