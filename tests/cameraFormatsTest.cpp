// What a camera offers, summarised, and compared with what OpenCV took.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "tests/sentenceLines.h"

namespace {

// Checks how describeOffers turns a camera's formats, and the one OpenCV took, into sentences. The
// first lines sum up the offers, with formats of equal sizes and rates grouped, and the last says
// whether a larger picture or a faster rate can be had and which properties to set for it. The
// table's cases compare the lines in full, so wording, order and line breaks all count. Two
// further tests cover a camera with sixty formats and the turning of numeric codes into letters.
const cv::Size vga(640, 480);
const cv::Size fullHd(1920, 1080);

// The two rates belong to different sizes: the largest one, and the one OpenCV took. A 0 for the
// first leaves the rate out of the sentence; a 0 for the second has it say "not 640x480".
FormatOffer offer(const char* fourcc, const char* description, cv::Size smallest, cv::Size largest,
                  double fpsAtLargest, double fpsAtTaken) {
    return {fourcc, description, smallest, largest, fpsAtLargest, fpsAtTaken};
}

struct OfferCase {
    const char* name;
    std::vector<FormatOffer> offers;
    // An empty code means the back end named no format, and the sentence then gives only size and
    // rate.
    TakenFormat taken;
    std::vector<std::string> lines;
};

const std::string askBeforeReading = ": ask OpenCV for it before the first read";

// A larger picture is suggested even where it is slower, as 3840x2160 at 2 fps against 640x480 at
// 25. The format is only among the settings when it has to change: YUYV to YUYV names width and
// height alone. At equal size the faster rate is suggested, 30 fps in MJPG over 5 in YUYV, but
// 29.97 taken against 30 offered brings no suggestion.
const OfferCase offerCases[] = {
    {"AWebcamReadBelowItsLargestSize",
     {offer("YUYV", "YUYV 4:2:2", {320, 180}, {3840, 2160}, 2, 25),
      offer("UYVY", "UYVY 4:2:2", {320, 180}, {3840, 2160}, 2, 25)},
     {"YUYV", vga, 25},
     {"the camera offers YUYV (YUYV 4:2:2), UYVY (UYVY 4:2:2): 320x180 to 3840x2160, up to "
      "2 fps at 3840x2160, 25 fps at 640x480",
      "OpenCV took 640x480 in YUYV at 25 fps; the camera also offers a larger picture, "
      "3840x2160 in YUYV at up to 2 fps (set CAP_PROP_FRAME_WIDTH to 3840, "
      "CAP_PROP_FRAME_HEIGHT to 2160)" +
          askBeforeReading}},
    {"MjpgIsFasterThanTheRawFormatAtFullHd",
     {offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30),
      offer("YUYV", "YUYV 4:2:2", vga, fullHd, 5, 5)},
     {"YUYV", fullHd, 5},
     {"the camera offers MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080",
      "and YUYV (YUYV 4:2:2): 640x480 to 1920x1080, up to 5 fps at 1920x1080",
      "OpenCV took 1920x1080 in YUYV at 5 fps; the camera also offers a faster rate at "
      "1920x1080, 30 fps in MJPG (set CAP_PROP_FPS to 30 and CAP_PROP_FOURCC to MJPG)" +
          askBeforeReading}},
    {"ALargerPictureOnlyFastInMjpg",
     {offer("YUYV", "YUYV 4:2:2", vga, fullHd, 5, 30),
      offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30)},
     {"YUYV", vga, 30},
     {"the camera offers YUYV (YUYV 4:2:2): 640x480 to 1920x1080, up to 5 fps at 1920x1080, "
      "30 fps at 640x480",
      "and MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080, 30 fps at "
      "640x480",
      "OpenCV took 640x480 in YUYV at 30 fps; the camera also offers a larger picture, "
      "1920x1080 in MJPG at up to 30 fps (set CAP_PROP_FRAME_WIDTH to 1920, "
      "CAP_PROP_FRAME_HEIGHT to 1080 and CAP_PROP_FOURCC to MJPG)" +
          askBeforeReading}},
    {"OpenCVTookTheBestThereIs",
     {offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30), offer("YUYV", "", vga, vga, 30, 0)},
     {"MJPG", fullHd, 29.97},
     {"the camera offers MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080",
      "and YUYV: 640x480, up to 30 fps at 640x480, not 1920x1080"}},
    {"ARangeOfSizesAndARateTheDriverDoesNotTell",
     {offer("GREY", "8-bit Greyscale", {16, 16}, {1280, 800}, 0, 0)},
     {"GREY", vga, 60},
     {"the camera offers GREY (8-bit Greyscale): 16x16 to 1280x800, not 640x480",
      "OpenCV took 640x480 in GREY at 60 fps; the camera also offers a larger picture, "
      "1280x800 in GREY (set CAP_PROP_FRAME_WIDTH to 1280, CAP_PROP_FRAME_HEIGHT to 800)" +
          askBeforeReading}},
    {"TheBackEndNamesNoFormat",
     {offer("YUY2", "", vga, vga, 30, 30)},
     {"", vga, 12.5},
     {"the camera offers YUY2: 640x480, up to 30 fps at 640x480",
      "OpenCV took 640x480 at 12.5 fps; the camera also offers a faster rate at 640x480, 30 "
      "fps in YUY2 (set CAP_PROP_FPS to 30 and CAP_PROP_FOURCC to YUY2)" +
          askBeforeReading}},
    {"AFormatWithoutAFourCharacterCodeIsNotAskedForByOne",
     {offer("RGB24", "", {320, 180}, {3840, 2160}, 1, 1)},
     {"", vga, 4.87},
     {"the camera offers RGB24: 320x180 to 3840x2160, up to 1 fps at 3840x2160, 1 fps at 640x480",
      "OpenCV took 640x480 at 4.87 fps; the camera also offers a larger picture, 3840x2160 in "
      "RGB24 at up to 1 fps (set CAP_PROP_FRAME_WIDTH to 3840, CAP_PROP_FRAME_HEIGHT to 2160)" +
          askBeforeReading}},
    {"NothingToldNothingSaid", {}, {"YUYV", vga, 25}, {}},
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class Offers : public testing::TestWithParam<OfferCase> {};

TEST_P(Offers, SummariseAndSayHowToAskForMore) {
    const OfferCase& c = GetParam();
    EXPECT_EQ(sentenceLines(describeOffers(c.offers, c.taken)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cameras, Offers, testing::ValuesIn(offerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Offers, DozensOfFormatsAreSummarisedInAFewLines) {
    std::vector<FormatOffer> offers;
    for (int i = 0; i < 60; ++i) {
        // Six kinds of sizes, ten formats each, interleaved as a driver might list them.
        const int kind = i % 6;
        const std::string fourcc = "F" + std::to_string(100 + i);
        // The largest size grows with the kind, from 640x360 for kind 0 to 3840x2160 for kind 5,
        // which makes six groups of ten.
        offers.push_back(offer("", "", {320, 180}, {640 * (kind + 1), 360 * (kind + 1)}, 5, 25));
        offers.back().fourcc = fourcc;
    }
    const std::vector<std::string> lines =
        sentenceLines(describeOffers(offers, {"F100", {640, 360}, 25}));
    // Four groups get a line each, the other two share one as 2 x 10 = 20 formats, and what OpenCV
    // took is the sixth.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "the camera offers F100, F106, F112 and 7 more formats: 320x180 to 640x360, up to "
              "5 fps at 640x360");
    EXPECT_THAT(lines[1], testing::StartsWith("and F101, F107, F113 and 7 more formats: "));
    EXPECT_THAT(lines[3], testing::StartsWith("and F103, F109, F115 and 7 more formats: "));
    EXPECT_EQ(lines[4], "and 20 more formats in other sizes");
    // F105 is the first format of kind 5, so the largest picture is found even in a group that was
    // only counted.
    EXPECT_THAT(lines[5], testing::StartsWith("OpenCV took 640x360 in F100 at 25 fps; the camera "
                                              "also offers a larger picture, 3840x2160 in F105"));
}

TEST(FourccText, PrintableCodesOnly) {
    // The lowest byte is the first letter: 0x59, 0x55, 0x59, 0x56 read Y, U, Y, V.
    EXPECT_EQ(fourccText(0x56595559), "YUYV");
    EXPECT_EQ(fourccText(0x47504A4D), "MJPG");
    EXPECT_EQ(fourccText(0x20203859), "Y8");  // padded with blanks
    EXPECT_EQ(fourccText(0), "");
    // The lowest byte is a control character, so no text is given rather than an unprintable one.
    EXPECT_EQ(fourccText(0x0000001B), "");
}

}  // namespace
