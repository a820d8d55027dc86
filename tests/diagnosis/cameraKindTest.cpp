// A camera's kind from what it offers, what a program gets from each kind, and the words.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraKind.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/pictureCheck.h"
#include "diagnosis/words/sentences.h"

namespace {

// The name becomes the end of the generated test's name, so it has to be unique in the table and
// made of letters, digits or underscores.
struct KindCase {
    const char* name;
    std::vector<std::string> formats;
    CameraKind kind;
};

// The rows with several formats fix the precedence: a colour format outweighs GREY, and so do a
// 16-bit and a depth one. An empty list and a list with just an empty code both stay Unknown
// rather than falling to Colour.
const KindCase kindCases[] = {
    {"GreyOnly", {"GREY"}, CameraKind::Infrared},
    {"InterleavedInfrared", {"Y8I", "Y12I"}, CameraKind::Infrared},
    {"GreyBesideColour", {"GREY", "YUYV"}, CameraKind::Colour},
    {"Sixteen", {"Y16"}, CameraKind::Thermal},
    {"SixteenBigEndian", {"Y16-BE", "GREY"}, CameraKind::Thermal},
    {"DepthOnly", {"Z16"}, CameraKind::Depth},
    {"DepthBesideInfrared", {"GREY", "INVZ"}, CameraKind::Depth},
    {"DirectShowGrey", {"Y800"}, CameraKind::Infrared},
    {"CompressedOnly", {"MJPG"}, CameraKind::Colour},
    {"NoneKnown", {}, CameraKind::Unknown},
    {"OnlyUnnamed", {""}, CameraKind::Unknown},
};

class Kind : public testing::TestWithParam<KindCase> {};

TEST_P(Kind, IsToldByTheFormatsOffered) {
    EXPECT_EQ(cameraKindOf(GetParam().formats), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Offers, Kind, testing::ValuesIn(kindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Passes its one size and one rate twice and repeats them as the sole entry of rates, so the offer
// stands for a single mode.
FormatOffer offer(const char* fourcc, const char* description, cv::Size size, double fps) {
    FormatOffer format{fourcc, description, size, size, fps, fps};
    format.rates = {{size, fps}};
    return format;
}

TEST(KindModes, AColourCamerasGreyscaleModeIsNoBetterMode) {
    // The greyscale mode is larger than the one taken, 1280x720 against 640x480 at the same 30
    // fps, so size alone would make it the better one. It must be absent both from the advice and
    // from the modes to search.
    const std::vector<FormatOffer> offers = {offer("YUYV", "YUYV 4:2:2", {640, 480}, 30),
                                             offer("GREY", "8-bit Greyscale", {1280, 720}, 30)};
    const TakenFormat taken{"YUYV", {640, 480}, 30};
    EXPECT_TRUE(chooseBetterModes(offers, taken).empty());
    for (const CameraMode& mode : modesToSearch(offers, taken)) EXPECT_NE(mode.fourcc, "GREY");
    // An infrared camera's modes are all greyscale: they stay.
    const std::vector<FormatOffer> infrared = {offer("GREY", "8-bit Greyscale", {640, 360}, 30),
                                               offer("GREY", "8-bit Greyscale", {1280, 720}, 30)};
    const std::vector<CameraMode> better =
        chooseBetterModes(infrared, TakenFormat{"GREY", {640, 360}, 30});
    ASSERT_FALSE(better.empty());
    EXPECT_EQ(better.front().size, cv::Size(1280, 720));
}

FrameValues values(int type, double lowest, double highest) {
    return {type, {160, 120}, lowest, highest};
}

// A read that proves the advice: frames came both ways and their types differ. The numbers belong
// together: 1040 is 4 * 256 + 16 and 60395 is 235 * 256 + 235, so the converted range 4 to 235 is
// the high bytes of the camera's own. Tests below copy this read and spoil a part of it.
OwnValuesRead thermalRead() {
    OwnValuesRead read;
    read.opened = true;
    read.converted = values(CV_8UC3, 4, 235);
    read.convertOffTaken = true;
    read.own = values(CV_16UC1, 1040, 60395);
    read.ownFrames = 3;
    return read;
}

const std::vector<FormatOffer> thermalOffers = {offer("Y16", "16-bit Greyscale", {160, 120}, 9)};

TEST(OwnValues, AThermalCamerasSixteenBitsAreToldWithTheLinesThatReadThem) {
    // Three findings are expected in this order: the values, the C++ lines, the Python lines.
    // "V4L2" turns into cv::CAP_V4L2 and cv2.CAP_V4L2 in those lines, and the list {0} into the
    // closing clause on the colour camera.
    const Findings findings = judgeOwnValues(4, CameraKind::Thermal, thermalOffers, thermalRead(),
                                             std::vector<int>{0}, "V4L2");
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].id, "kind.values");
    EXPECT_TRUE(findings[0].facts["proven"].get<bool>());
    EXPECT_EQ(findings[0].facts["own"]["bits"], 16);
    EXPECT_EQ(sentenceOf(findings[0]),
              "camera 4 is a thermal camera: it offers only Y16 (16-bit Greyscale); through V4L2 a "
              "program gets CV_8UC3 160x120, the high byte of each 16-bit count in 3 channels, its "
              "low byte dropped (values 4 to 235) by default, and with CAP_PROP_CONVERT_RGB 0 it "
              "gets CV_16UC1, the camera's own 16-bit values in one channel (values 1040 to "
              "60395); the colour camera is camera 0");
    EXPECT_EQ(findings[1].facts["language"], "C++");
    EXPECT_EQ(findings[1].facts["code"],
              Facts::array({{{"language", "C++"},
                             {"lines",
                              "cv::VideoCapture camera(4, cv::CAP_V4L2); "
                              "camera.set(cv::CAP_PROP_CONVERT_RGB, 0); cv::Mat frame; "
                              "camera.read(frame);"}}}));
    EXPECT_EQ(sentenceOf(findings[2]),
              "to read camera 4's own values (CV_16UC1), in Python: camera = cv2.VideoCapture(4, "
              "cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_CONVERT_RGB, 0); ok, frame = camera.read()");
}

// What was not proven is not advised: no lines, and the words say what the read gave.
TEST(OwnValues, NothingIsAdvisedThatTheReadDidNotProve) {
    struct Case {
        const char* name;
        OwnValuesRead read;
        const char* says;
    };
    // Each read breaks the proof at another point: the setting taken but the type unchanged, the
    // setting refused, the read not finished, and a camera that opened but gave no frame.
    OwnValuesRead same = thermalRead();
    same.own = same.converted;
    OwnValuesRead refused = thermalRead();
    refused.convertOffTaken = false;
    refused.ownFrames = 0;
    refused.own = {};
    OwnValuesRead late;
    late.finished = false;
    OwnValuesRead nothing;
    nothing.opened = true;
    nothing.error = "select() timeout";
    const Case cases[] = {
        {"same type", same, "with CAP_PROP_CONVERT_RGB 0 it still gets CV_8UC3"},
        {"refused", refused, "OpenCV refused CAP_PROP_CONVERT_RGB 0 on it"},
        {"late", late, "did not end within its time"},
        {"no frame", nothing, "gave no frame (select() timeout)"},
    };
    for (const Case& c : cases) {
        const Findings findings =
            judgeOwnValues(2, CameraKind::Infrared, {offer("GREY", "", {640, 360}, 30)}, c.read,
                           std::nullopt, "V4L2");
        ASSERT_EQ(findings.size(), 1u) << c.name;
        EXPECT_FALSE(findings[0].facts["proven"].get<bool>()) << c.name;
        const std::string sentence = sentenceOf(findings[0]);
        EXPECT_NE(sentence.find(c.says), std::string::npos) << c.name << ": " << sentence;
        // The colour cameras were passed as std::nullopt, which means not known, so the sentence
        // must keep quiet about them.
        EXPECT_EQ(sentence.find("colour camera"), std::string::npos) << c.name;
    }
}

TEST(OwnValues, TheColourCamerasAreNamedAndTheCameraItselfIsNotOneOfThem) {
    // Camera 2 is itself in the list {0, 2, 5} and drops out, which leaves 0 and 5.
    Findings findings = judgeOwnValues(2, CameraKind::Infrared, {offer("GREY", "", {640, 360}, 30)},
                                       thermalRead(), std::vector<int>{0, 2, 5}, "V4L2");
    EXPECT_NE(sentenceOf(findings[0]).find("; the colour cameras are cameras 0 and 5"),
              std::string::npos);
    // An empty list differs from std::nullopt: it says that there is no colour camera, and the
    // sentence tells so.
    findings = judgeOwnValues(2, CameraKind::Infrared, {offer("GREY", "", {640, 360}, 30)},
                              thermalRead(), std::vector<int>{}, "V4L2");
    EXPECT_NE(sentenceOf(findings[0]).find("; this machine has no colour camera"),
              std::string::npos);
}

TEST(UnreadFormats, ADepthCameraThatDoesNotOpenIsToldWhyAndWhatReadsIt) {
    const std::vector<std::string> converted = {"YUYV", "MJPG", "Y16", "GREY"};
    // Z16 is not among the four converted formats, so there is something to explain. Camera 6 is
    // in the colour list as well and must not be named as its own replacement.
    const std::optional<Finding> depth = explainUnreadFormats(
        6, {offer("Z16", "16-bit Depth", {640, 480}, 30)}, converted, std::vector<int>{0, 6});
    ASSERT_TRUE(depth);
    EXPECT_EQ(sentenceOf(*depth),
              "OpenCV's V4L2 back end does not open camera 6, a depth camera: the camera offers "
              "only Z16 (16-bit Depth), none of which OpenCV converts (it reads YUYV, MJPG, Y16, "
              "GREY); a depth camera's distances are read with its maker's SDK (librealsense for "
              "Intel RealSense, the Orbbec SDK), not through OpenCV's camera back ends; the "
              "colour camera is camera 0");
    // One format OpenCV converts is enough; a camera that tells nothing is not judged.
    EXPECT_FALSE(explainUnreadFormats(
        6, {offer("Z16", "", {640, 480}, 30), offer("GREY", "", {640, 480}, 30)}, converted,
        std::nullopt));
    EXPECT_FALSE(explainUnreadFormats(6, {}, converted, std::nullopt));
}

// No read is passed in, so the sentence can give the kind and the offer but no types or values.
TEST(KindNotRead, TheKindIsToldWhereNothingMoreIsRead) {
    EXPECT_EQ(sentenceOf(kindNotRead(4, CameraKind::Thermal, thermalOffers)),
              "camera 4 is a thermal camera: it offers only Y16 (16-bit Greyscale); --verdict-only "
              "reads nothing after the verdict, so what a program gets from it is not told (run "
              "without it to see)");
}

TEST(KindPicture, AnInfraredCamerasFlatPictureIsNotAWebcamsFault) {
    PictureTally tally;
    const cv::Mat grey(48, 64, CV_8UC3, cv::Scalar(30, 30, 30));
    // The frames alternate between 30 and 31 in each channel, so the stream changes from frame to
    // frame while each picture stays flat.
    for (int n = 0; n < 10; ++n) tallyFrame(tally, grey + cv::Scalar::all(n % 2));
    const Findings webcam = judgePicture(tally);
    const Findings infrared = judgePicture(tally, CameraKind::Infrared);
    ASSERT_FALSE(webcam.empty());
    ASSERT_FALSE(infrared.empty());
    // The id is the same for both kinds, so what was found does not depend on the kind; the advice
    // in the sentence does.
    EXPECT_EQ(webcam[0].id, infrared[0].id);
    EXPECT_NE(sentenceOf(webcam[0]).find("try another of the machine's cameras"),
              std::string::npos);
    const std::string told = sentenceOf(infrared[0]);
    EXPECT_EQ(told.find("try another"), std::string::npos) << told;
    EXPECT_NE(told.find("this is an infrared camera"), std::string::npos) << told;
    EXPECT_EQ(infrared[0].facts["kind"], "infrared");
}

TEST(FrameValuesOf, TheRangeOverEveryChannelAndNoneForAnEmptyFrame) {
    // One pixel of four differs, so the range 1040 to 60395 shows that the search goes past the
    // first pixel and that 16-bit values are not cut to 8 bits.
    cv::Mat counts(2, 2, CV_16UC1, cv::Scalar(1040));
    counts.at<unsigned short>(1, 1) = 60395;
    const FrameValues read = valuesOf(counts);
    EXPECT_EQ(read.type, CV_16UC1);
    EXPECT_EQ(read.lowest, 1040);
    EXPECT_EQ(read.highest, 60395);
    // OpenCV's own types start at 0, which is CV_8UC1, so -1 can stand for no frame without being
    // mistaken for a type.
    EXPECT_EQ(valuesOf(cv::Mat()).type, -1);
}

}  // namespace
