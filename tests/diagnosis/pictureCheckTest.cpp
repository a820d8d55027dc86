// What the frames showed, judged on short scripted sequences of small frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "diagnosis/pictureCheck.h"
#include "tests/sentenceLines.h"

namespace {

using Picture = std::function<cv::Mat(int frame)>;

// The colour is in OpenCV's order, blue first, and the frame is 48 rows of 64 columns.
cv::Mat flat(cv::Scalar bgr) { return cv::Mat(48, 64, CV_8UC3, bgr); }

// `picture` with fresh sensor noise of standard deviation `sigma` on every call.
cv::Mat noisy(const cv::Mat& picture, double sigma) {
    // Signed, because half of the noise is below zero and would be cut off in 8 bits.
    cv::Mat noise(picture.size(), CV_16SC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(sigma));
    cv::Mat result;
    // The inputs differ in depth, so the result's type must be given; sums outside 0 to 255 are
    // clipped to that range.
    cv::add(picture, noise, result, cv::noArray(), CV_8UC3);
    return result;
}

// Squares of 8 pixels, alternately `dark` and `light`.
cv::Mat checkerboard(double dark, double light) {
    cv::Mat board = flat(cv::Scalar::all(dark));
    for (int y = 0; y < board.rows; y += 8) {
        // Rows of squares start in turn at 0 and 8: for y = 8 the first light square is at x = 8,
        // the next at 24.
        for (int x = (y / 8 % 2) * 8; x < board.cols; x += 16) {
            board(cv::Rect(x, y, 8, 8)).setTo(cv::Scalar::all(light));
        }
    }
    return board;
}

// The seed is fixed, so each run has the same scene, with blue from 30 to 199, green from 50 to
// 209 and red from 70 to 229. Copies of a cv::Mat share their pixels: a case that draws on the
// scene must clone it first.
const cv::Mat room = [] {
    cv::Mat scene(48, 64, CV_8UC3);
    cv::RNG fixed(7);
    fixed.fill(scene, cv::RNG::UNIFORM, cv::Scalar(30, 50, 70), cv::Scalar(200, 210, 230));
    return scene;
}();

struct PictureCase {
    const char* name;
    Picture picture;
    std::vector<const char*> lines;  // regular expressions, one per line said, in order
};

// The brightness is pasted in as part of a regular expression. Black is judged on the later half
// of the frames, 30 of 60 here, which is why a start of 20 dark frames goes unmentioned.
#define BLACK(brightness)                                                \
    "the picture stayed black: a mean brightness of at most " brightness \
    " of 255 over the "                                                  \
    "last 30 frames; is the lens covered or a privacy shutter closed, .*privacy settings\\?"
#define FLAT(name, rgb)                                \
    "the picture is one flat colour, " name " \\(" rgb \
    ", varying by at most [0-9.]+ of 255\\): "         \
    "an infrared or depth camera, .*\\(CAP_PROP_FOURCC\\)"
// The figure is the largest change of a pixel between neighbouring frames. It need not be 0: a
// wobble of 2 still counts as a still picture.
#define STILL(change)                                                                 \
    "the picture never changed: over 60 frames no pixel changed by more than " change \
    " of 255 from one frame to the next, .*repeats its last buffer"

// One picture can earn two lines, and their order counts: black or flat comes first, then still. A
// black picture is also of one colour, but is not called flat as well.
const PictureCase pictureCases[] = {
    {"BlackThroughout", [](int) { return flat(cv::Scalar::all(0)); }, {BLACK("0.0"), STILL("0")}},
    {"CoveredLensWithSensorNoise",
     [](int) { return noisy(flat(cv::Scalar::all(6)), 2); },
     {BLACK("[5-7]\\.[0-9]")}},
    {"DarkStartThenARoom",
     [](int n) { return n < 20 ? noisy(flat(cv::Scalar::all(3)), 1) : noisy(room, 3); },
     {}},
    {"DimButTextured", [](int) { return noisy(checkerboard(2, 30), 2); }, {}},
    {"FlatGreyWithNoise",
     [](int) { return noisy(flat(cv::Scalar::all(128)), 1); },
     {FLAT("grey", "red 12[78], green 12[78], blue 12[78]")}},
    {"FlatGreen",
     [](int) { return flat(cv::Scalar(0, 135, 0)); },
     {FLAT("green", "red 0, green 135, blue 0"), STILL("0")}},
    {"TheSamePictureEveryTime", [](int) { return room.clone(); }, {STILL("0")}},
    {"AStillPictureReencodedWithAWobble",
     [](int n) { return room + cv::Scalar::all(n % 2 * 2); },
     {STILL("2")}},
    {"NoiseOnly",
     [](int) {
         cv::Mat noise(48, 64, CV_8UC3);
         // The upper bound is exclusive, so values run from 0 to 255.
         cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
         return noise;
     },
     {}},
    {"ARoomWithAMovingDetail",
     [](int n) {
         cv::Mat frame = room.clone();
         // The square is 8 wide in a frame of 64, so its left edge may run from 0 to 55. The
         // scene's red is at most 229, so a pixel that turns white changes by at least 26, far
         // more than the 2 that passes as still.
         frame(cv::Rect(n % 56, 20, 8, 8)).setTo(cv::Scalar(255, 255, 255));
         return frame;
     },
     {}},
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class PictureJudgement : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureJudgement, SaysWhatAUserWouldSeeWithTheFigure) {
    const PictureCase& c = GetParam();
    PictureTally tally;
    for (int n = 0; n < 60; ++n) tallyFrame(tally, c.picture(n));
    const std::vector<std::string> lines = sentenceLines(judgePicture(tally));
    // Stops the test on a wrong count, as the loop below indexes both lists.
    ASSERT_EQ(lines.size(), c.lines.size()) << testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // std::regex: the Windows build's GoogleTest knows only simple expressions.
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.lines[i]))) << lines[i];
    }
}

// A read that only needs to know whether the picture was black is told so by the same rule.
TEST_P(PictureJudgement, ABlackPictureIsToldApartAsItIsJudged) {
    const PictureCase& c = GetParam();
    PictureTally tally;
    for (int n = 0; n < 60; ++n) tallyFrame(tally, c.picture(n));
    bool judgedBlack = false;
    for (const Finding& finding : judgePicture(tally)) judgedBlack |= finding.id == "picture.black";
    EXPECT_EQ(pictureBlack(tally), judgedBlack);
}

INSTANTIATE_TEST_SUITE_P(Sequences, PictureJudgement, testing::ValuesIn(pictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureJudgementEdges, NothingReadNothingSaidAndOneFrameIsNoStillPicture) {
    PictureTally tally;
    EXPECT_TRUE(judgePicture(tally).empty());
    // One frame has no other to be compared with, so it cannot be called still.
    tallyFrame(tally, room);
    EXPECT_TRUE(judgePicture(tally).empty());
}

TEST(PictureJudgementEdges, AGreyCameraIsJudgedLikeAColourOne) {
    PictureTally tally;
    // One channel instead of three; ten frames make the later half 5.
    for (int n = 0; n < 10; ++n) tallyFrame(tally, cv::Mat(48, 64, CV_8UC1, cv::Scalar(0)));
    EXPECT_THAT(sentenceLines(judgePicture(tally)),
                testing::ElementsAre(testing::StartsWith("the picture stayed black: a mean "
                                                         "brightness of at most 0.0 of 255 over "
                                                         "the last 5 frames"),
                                     testing::StartsWith("the picture never changed: over 10")));
}

// A virtual camera's label goes with its still picture, which its program feeds, and no other.
TEST(PictureJudgementEdges, AStillPictureNamesTheVirtualCameraThatFedIt) {
    PictureTally tally;
    for (int n = 0; n < 10; ++n) tallyFrame(tally, flat(cv::Scalar::all(0)));
    const Findings judged = judgePicture(tally, CameraKind::Colour, std::string("OBS Virtual"));
    // Must hold before the two findings are indexed.
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0].id, "picture.black");
    EXPECT_FALSE(judged[0].facts.contains("virtualCamera"));
    EXPECT_EQ(judged[1].id, "picture.still");
    // Read with a default, so that a missing label fails the comparison instead of throwing.
    EXPECT_EQ(judged[1].facts.value("virtualCamera", ""), "OBS Virtual");
    EXPECT_FALSE(judgePicture(tally)[1].facts.contains("virtualCamera"));
    EXPECT_FALSE(pictureBlack(PictureTally{}));
}

TEST(PictureJudgementEdges, AFrameOfAnotherSizeIsAChange) {
    PictureTally tally;
    tallyFrame(tally, room);
    // The upper left corner of the same scene: its pixels are equal, and just the size differs.
    tallyFrame(tally, cv::Mat(room, cv::Rect(0, 0, 32, 24)));
    EXPECT_FALSE(tally.stillSoFar);
    EXPECT_TRUE(tally.previous.empty());  // nothing kept once the picture has moved
}

TEST(ColourName, NamesWhatTheEyeSees) {
    struct Row {
        double r, g, b;
        const char* name;
    };
    // The edges between names: 240, 10, 60 has a hue of about 347 degrees and must come round to
    // red, not magenta. Where the three values lie close together the hue does not count: 120,
    // 130, 110 is grey and 10, 20, 12 black, though green leads in both.
    const Row rows[] = {
        {200, 10, 10, "red"},     {230, 120, 0, "orange"},  {220, 220, 20, "yellow"},
        {0, 135, 0, "green"},     {0, 200, 200, "cyan"},    {20, 40, 220, "blue"},
        {200, 0, 200, "magenta"}, {240, 10, 60, "red"},     {128, 128, 128, "grey"},
        {120, 130, 110, "grey"},  {250, 250, 240, "white"}, {10, 20, 12, "black"}};
    for (const Row& row : rows) {
        // Red comes first here, unlike in cv::Scalar.
        EXPECT_EQ(colourName(row.r, row.g, row.b), row.name)
            << row.r << "," << row.g << "," << row.b;
    }
}

}  // namespace
