// What a camera offers, summarised, and the modes worth reading it in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraModes.h"
#include "tests/sentenceLines.h"

namespace {

const cv::Size vga(640, 480);
const cv::Size fullHd(1920, 1080);

// Leaves the list of single sizes empty, so such an offer is known only by its smallest and
// largest size and two rates. A rate of 0 stands for one not told, or for a size the format does
// not have.
FormatOffer offer(const char* fourcc, const char* description, cv::Size smallest, cv::Size largest,
                  double fpsAtLargest, double fpsAtTaken) {
    return {fourcc, description, smallest, largest, fpsAtLargest, fpsAtTaken};
}

// One row feeds both parameterised tests below: lines is what describeOffers says, better what
// chooseBetterModes picks, and search what modesToSearch picks for the same offers.
struct OfferCase {
    const char* name;
    std::vector<FormatOffer> offers;
    TakenFormat taken;
    std::vector<std::string> lines;
    std::vector<std::string> better;  // the modes worth proving after a trial that read frames
    std::vector<std::string> search;  // those to try after a trial that read none
};

// Works on its own copy of the offer, so it can wrap a call to offer() in the middle of the table.
FormatOffer withRates(FormatOffer offer, std::vector<SizeRate> rates) {
    offer.rates = std::move(rates);
    return offer;
}

// "1920x1080 MJPG 30 +fourcc": a mode, and whether its format is asked for by code.
std::vector<std::string> modeTexts(const std::vector<CameraMode>& modes) {
    std::vector<std::string> texts;
    for (const CameraMode& mode : modes) {
        char rate[32];
        // %g writes 30 as "30" and 29.97 as "29.97", with no trailing zeros, and a rate that was
        // not told as "0".
        std::snprintf(rate, sizeof rate, "%g", mode.fps);
        texts.push_back(std::to_string(mode.size.width) + "x" + std::to_string(mode.size.height) +
                        " " + mode.fourcc + " " + rate + (mode.setFourcc ? " +fourcc" : ""));
    }
    return texts;
}

// The fourcc mark is missing in two situations: the mode keeps the format already taken, or the
// name is not four characters long, as with RGB24. In EachTradeOffOnce, read at 640x480 and 30
// fps, the largest picture is YUYV at 5 fps, the largest at a full 30 fps is MJPG in 1920x1080,
// and the fastest is MJPG at 60 fps in the size already read. Each is listed once, the largest
// picture first.
const OfferCase offerCases[] = {
    {"AWebcamReadBelowItsLargestSize",
     {offer("YUYV", "YUYV 4:2:2", {320, 180}, {3840, 2160}, 2, 25),
      offer("UYVY", "UYVY 4:2:2", {320, 180}, {3840, 2160}, 2, 25)},
     {"YUYV", vga, 25},
     {"the camera offers YUYV (YUYV 4:2:2), UYVY (UYVY 4:2:2): 320x180 to 3840x2160, up to "
      "2 fps at 3840x2160, 25 fps at 640x480"},
     {"3840x2160 YUYV 2"},
     {"640x480 UYVY 25 +fourcc"}},
    {"MjpgIsFasterThanTheRawFormatAtFullHd",
     {offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30),
      offer("YUYV", "YUYV 4:2:2", vga, fullHd, 5, 5)},
     {"YUYV", fullHd, 5},
     {"the camera offers MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080",
      "and YUYV (YUYV 4:2:2): 640x480 to 1920x1080, up to 5 fps at 1920x1080"},
     {"1920x1080 MJPG 30 +fourcc"},
     {"1920x1080 MJPG 30 +fourcc"}},
    {"ALargerPictureOnlyFastInMjpg",
     {offer("YUYV", "YUYV 4:2:2", vga, fullHd, 5, 30),
      offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30)},
     {"YUYV", vga, 30},
     {"the camera offers YUYV (YUYV 4:2:2): 640x480 to 1920x1080, up to 5 fps at 1920x1080, "
      "30 fps at 640x480",
      "and MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080, 30 fps at "
      "640x480"},
     {"1920x1080 MJPG 30 +fourcc"},
     {"640x480 MJPG 30 +fourcc"}},
    {"OpenCVTookTheBestThereIs",
     {offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 30), offer("YUYV", "", vga, vga, 30, 0)},
     {"MJPG", fullHd, 29.97},
     {"the camera offers MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080",
      "and YUYV: 640x480, up to 30 fps at 640x480, not 1920x1080"},
     {},
     {"640x480 YUYV 30 +fourcc"}},
    {"ARangeOfSizesAndARateTheDriverDoesNotTell",
     {offer("GREY", "8-bit Greyscale", {16, 16}, {1280, 800}, 0, 0)},
     {"GREY", vga, 60},
     {"the camera offers GREY (8-bit Greyscale): 16x16 to 1280x800, not 640x480"},
     {"1280x800 GREY 0"},
     {"1280x800 GREY 0"}},
    {"TheBackEndNamesNoFormat",
     {offer("YUY2", "", vga, vga, 30, 30)},
     {"", vga, 12.5},
     {"the camera offers YUY2: 640x480, up to 30 fps at 640x480"},
     {"640x480 YUY2 30 +fourcc"},
     {"640x480 YUY2 30 +fourcc"}},
    {"AFormatWithoutAFourCharacterCodeIsNotAskedForByOne",
     {offer("RGB24", "", {320, 180}, {3840, 2160}, 1, 1)},
     {"", vga, 4.87},
     {"the camera offers RGB24: 320x180 to 3840x2160, up to 1 fps at 3840x2160, 1 fps at 640x480"},
     {"3840x2160 RGB24 1"},
     {"640x480 RGB24 1"}},
    {"EachTradeOffOnce",  // sizes listed one by one, each with its rate
     {withRates(offer("YUYV", "YUYV 4:2:2", vga, {3840, 2160}, 5, 30),
                {{vga, 30}, {{1280, 720}, 30}, {fullHd, 15}, {{3840, 2160}, 5}}),
      withRates(offer("MJPG", "Motion-JPEG", vga, fullHd, 30, 60),
                {{vga, 60}, {{1280, 720}, 30}, {fullHd, 30}})},
     {"YUYV", vga, 30},
     {"the camera offers YUYV (YUYV 4:2:2): 640x480 to 3840x2160, up to 5 fps at 3840x2160, "
      "30 fps at 640x480",
      "and MJPG (Motion-JPEG): 640x480 to 1920x1080, up to 30 fps at 1920x1080, 60 fps at "
      "640x480"},
     {"3840x2160 YUYV 5", "1920x1080 MJPG 30 +fourcc", "640x480 MJPG 60 +fourcc"},
     {"640x480 MJPG 60 +fourcc"}},
    {"NothingToldNothingSaid", {}, {"YUYV", vga, 25}, {}, {}, {}},
};

// googletest finds this by its name and prints the row's name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; it only carries the row to the two tests.
class Offers : public testing::TestWithParam<OfferCase> {};

TEST_P(Offers, SummariseAlikeFormatsTogether) {
    const OfferCase& c = GetParam();
    // Offers with the same sizes and rates share a line, as YUYV and UYVY do in the first row.
    // Those that differ get a line each, joined by "and".
    EXPECT_EQ(sentenceLines(describeOffers(c.offers, c.taken)), c.lines);
}

TEST_P(Offers, ChooseTheModesWorthReading) {
    const OfferCase& c = GetParam();
    EXPECT_EQ(modeTexts(chooseBetterModes(c.offers, c.taken)), c.better);
    // Starts from the same offers and taken format, but for a trial that read nothing. It
    // therefore stays at the size taken where another format has it: 640x480 in UYVY in the first
    // row, where the line above picks 3840x2160.
    EXPECT_EQ(modeTexts(modesToSearch(c.offers, c.taken)), c.search);
}

// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(Cameras, Offers, testing::ValuesIn(offerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterised tests run under "Cameras/Offers", so this plain test forms a suite of its own
// and takes no row.
TEST(Offers, DozensOfFormatsAreSummarisedInAFewLines) {
    std::vector<FormatOffer> offers;
    for (int i = 0; i < 60; ++i) {
        // Six kinds of sizes, ten formats each, interleaved as a driver might list them.
        const int kind = i % 6;
        const std::string fourcc = "F" + std::to_string(100 + i);
        // kind 0 reaches up to 640x360 and kind 5 up to 3840x2160. The smallest size and both
        // rates are the same throughout, so the largest size alone separates the groups.
        offers.push_back(offer("", "", {320, 180}, {640 * (kind + 1), 360 * (kind + 1)}, 5, 25));
        offers.back().fourcc = fourcc;
    }
    const std::vector<std::string> lines =
        sentenceLines(describeOffers(offers, {"F100", {640, 360}, 25}));
    // Six groups, but only four are described. The remaining two, of ten formats each, are counted
    // together as the 20 in the last line.
    ASSERT_EQ(lines.size(), 5u);
    // Group 0 has i = 0, 6, 12 and so on, hence F100, F106 and F112; three of its ten are named
    // and 7 are counted. Its largest size is the one taken, so only one rate is given.
    EXPECT_EQ(lines[0],
              "the camera offers F100, F106, F112 and 7 more formats: 320x180 to 640x360, up to "
              "5 fps at 640x360");
    EXPECT_THAT(lines[1], testing::StartsWith("and F101, F107, F113 and 7 more formats: "));
    EXPECT_THAT(lines[3], testing::StartsWith("and F103, F109, F115 and 7 more formats: "));
    EXPECT_EQ(lines[4], "and 20 more formats in other sizes");
}

// RGB3 comes first with 60 fps. YUYV, MJPG and GREY tie at 30 and keep the order offered, so GREY
// is the one that falls outside the three. NV12 was what the trial took and is not tried again.
TEST(ModesToSearch, TheThreeFastestFormatsInTheOrderOffered) {
    const std::vector<FormatOffer> offers = {
        offer("YUYV", "", vga, vga, 30, 30), offer("NV12", "", vga, vga, 15, 15),
        offer("MJPG", "", vga, vga, 30, 30), offer("RGB3", "", vga, vga, 60, 60),
        offer("GREY", "", vga, vga, 30, 30)};
    EXPECT_EQ(modeTexts(modesToSearch(offers, {"NV12", vga, 15})),
              (std::vector<std::string>{"640x480 RGB3 60 +fourcc", "640x480 YUYV 30 +fourcc",
                                        "640x480 MJPG 30 +fourcc"}));
}

TEST(FourccText, PrintableCodesOnly) {
    // The first character sits in the lowest byte: 0x59, 0x55, 0x59, 0x56 are Y, U, Y, V.
    EXPECT_EQ(fourccText(0x56595559), "YUYV");
    EXPECT_EQ(fourccText(0x47504A4D), "MJPG");
    EXPECT_EQ(fourccText(0x20203859), "Y8");  // padded with blanks
    EXPECT_EQ(fourccText(0), "");
    // One byte that cannot be printed empties the whole text, so no half-readable code reaches a
    // sentence.
    EXPECT_EQ(fourccText(0x0000001B), "");
}

}  // namespace
