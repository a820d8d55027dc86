// What reading a camera in a mode gave, said against what was asked; the code that reads it;
// what OpenCV's default back end gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/cameraModes.h"
#include "diagnosis/defaultBackend.h"
#include "tests/sentenceLines.h"

namespace {

// Checks the words and verdicts that modeTried, delivered, modeCode, defaultBackendRead and
// judgeModeAsked give for readings written by hand. Small helpers fill a ModeRead, tables pair it
// with the mode asked and the text expected, and sentenceOf or sentenceLines turns the resulting
// finding into text. The tests of passed-over back ends fill a finding's facts themselves, so
// there only the wording is under test. Mostly whole sentences are compared, so a changed word or
// rounding in the tool must be changed here too. The shared constants are never modified, so the
// tests do not depend on their order.
const TakenFormat trialTook{"YUYV", {640, 480}, 25};
// The closing flag says whether program code should set the format. The sentences name YUYV even
// though it is false; modeCode would leave out the FOURCC step.
const CameraMode uhd{{3840, 2160}, "YUYV", 2, false};
const CameraMode fullHdMjpg{{1920, 1080}, "MJPG", 30, true};

// A reading that went well: what get() reports equals what was read, so a case changes only the
// field it is about. The rate is taken as given and not worked out from frames and seconds: 30
// frames in 1.5 s would be 20 fps, yet rows pass 25 or 30. The fixed 1.5 is what the rows without
// a frame print as "1.50 s".
ModeRead readOf(cv::Size size, int frames, double fps) {
    ModeRead read;
    read.opened = true;
    read.backend = "V4L2";
    read.frames = frames;
    read.seconds = 1.5;
    read.size = size;
    read.fps = fps;
    read.reportedSize = size;
    read.reportedFps = fps;
    return read;
}

// The verdict stands beside the sentence because neither follows simply from the other: a slow
// read still counts as delivered, while black frames at the right size and rate do not.
struct TriedCase {
    const char* name;
    CameraMode asked;
    ModeRead read;
    bool delivered;
    std::string line;
};

// Size and rate are just those asked, so the black frames alone make the verdict false.
ModeRead blackRead() {
    ModeRead read = readOf({1920, 1080}, 30, 30);
    read.black = true;
    return read;
}

// get() claims the 1920x1080 asked while the frames are 640x480. The frames decide the verdict,
// and the claim is added in brackets; the row where both sizes agree has no such remark.
ModeRead reportsOtherSize() {
    ModeRead read = readOf({640, 480}, 30, 25);
    read.reportedSize = {1920, 1080};
    return read;
}

// Twelve of thirty frames drew a complaint, yet the mode still counts as delivered: the damage is
// told, not judged.
ModeRead damaged() {
    ModeRead read = readOf({1280, 720}, 30, 29.5);
    read.damagedFrames = 12;
    return read;
}

// Differs from ModeRead{} in this one flag, yet the two rows expect different sentences. So the
// flag has to be looked at before whether the camera opened, or a read that hung would be told as
// a camera that could not be opened.
ModeRead unfinished() {
    ModeRead read;
    read.finished = false;
    return read;
}

// Opened but without a frame, with the library's own words. They follow the elapsed time in
// brackets and do not replace it.
ModeRead raised() {
    ModeRead read = readOf({}, 0, 0);
    read.error = "select() timeout";
    return read;
}

// Rates are printed to one decimal with a trailing zero dropped: 1.93 becomes 1.9, and 25 stays
// 25. Of the 30 fps asked, 9.84 is about a third and earns "well below the rate asked", while 26
// is about 87 percent and passes without remark. A size of 640x480 equals trialTook's, so the back
// end "kept its size"; 1280x720 equals neither that nor the size asked, so it "chose that size
// instead". The last row shows that a rate of 0 and an empty format are left out of the sentence.
const TriedCase triedCases[] = {
    {"DeliveredAsAsked", uhd, readOf({3840, 2160}, 3, 1.93), true,
     "asked for 3840x2160 in YUYV at 2 fps: OpenCV read 3840x2160 at 1.9 fps"},
    {"TheBackEndKeptItsSize", fullHdMjpg, readOf({640, 480}, 30, 25), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV delivered 640x480 at 25 fps: the back end "
     "kept its size"},
    {"TheBackEndChoseAnotherSize", fullHdMjpg, readOf({1280, 720}, 30, 30), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV delivered 1280x720 at 30 fps: the back end "
     "chose that size instead"},
    {"WellBelowTheRateAsked", fullHdMjpg, readOf({1920, 1080}, 10, 9.84), true,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV read 1920x1080 at 9.8 fps, well below the "
     "rate asked"},
    {"ARateNearTheOneAsked", fullHdMjpg, readOf({1920, 1080}, 30, 26), true,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV read 1920x1080 at 26 fps"},
    {"SomeFramesDamaged",
     {{1280, 720}, "MJPG", 30, true},
     damaged(),
     true,
     "asked for 1280x720 in MJPG at 30 fps: OpenCV read 1280x720 at 29.5 fps (the JPEG decoder "
     "complained of 12 of the 30 frames)"},
    {"NoFrame", fullHdMjpg, readOf({}, 0, 0), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV opened the camera but read no frame in "
     "1.50 s"},
    {"NoFrameAndAnError", fullHdMjpg, raised(), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV opened the camera but read no frame in "
     "1.50 s (OpenCV raised: select() timeout)"},
    {"FramesBlack", fullHdMjpg, blackRead(), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV read 1920x1080 at 30 fps, but every frame "
     "was black"},
    {"NotOpenedAgain", fullHdMjpg, ModeRead{}, false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV could not open the camera again"},
    {"NoAnswerInTime", fullHdMjpg, unfinished(), false,
     "asked for 1920x1080 in MJPG at 30 fps: the read did not end in time; the tool stopped "
     "waiting and reads no more modes"},
    {"GetReportsASizeNotRead", fullHdMjpg, reportsOtherSize(), false,
     "asked for 1920x1080 in MJPG at 30 fps: OpenCV delivered 640x480 at 25 fps: the back end "
     "kept its size (get() reports 1920x1080)"},
    {"ARangeWithoutRateNorFormatName",
     {{1280, 800}, "", 0, false},
     readOf({1280, 800}, 30, 60),
     true,
     "asked for 1280x800: OpenCV read 1280x800 at 60 fps"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TriedCase. Without it a failing row would be shown as raw bytes and not by its name.
void PrintTo(const TriedCase& c, std::ostream* os) { *os << c.name; }

class ModeTried : public testing::TestWithParam<TriedCase> {};

TEST_P(ModeTried, AskedAgainstGot) {
    const TriedCase& c = GetParam();
    // Each row gets the same trial format, which is what "kept its size" is measured against.
    // Changing trialTook's size changes which rows expect those words.
    EXPECT_EQ(sentenceOf(modeTried(c.asked, c.read, trialTook)), c.line);
    // delivered() is not given the trial format: its verdict rests on the mode asked and the
    // reading alone.
    EXPECT_EQ(delivered(c.asked, c.read), c.delivered);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// characters GoogleTest accepts there, with no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Reads, ModeTried, testing::ValuesIn(triedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModeCode, CppAndPythonSetTheModeInTheBackEndsOrder) {
    // The list of properties sets the order of the set() calls, and FOURCC comes first here. The
    // C++ line is expected before the Python one. C++ takes the code as four characters, while
    // Python unpacks one string with a star.
    EXPECT_EQ(
        sentenceLines(
            modeCode(1, "V4L2", fullHdMjpg, {"FOURCC", "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"})),
        (std::vector<std::string>{
            "to read camera 1 as 1920x1080 in MJPG at 30 fps, in C++: cv::VideoCapture "
            "camera(1, cv::CAP_V4L2); camera.set(cv::CAP_PROP_FOURCC, "
            "cv::VideoWriter::fourcc('M', 'J', 'P', 'G')); "
            "camera.set(cv::CAP_PROP_FRAME_WIDTH, 1920); "
            "camera.set(cv::CAP_PROP_FRAME_HEIGHT, 1080); camera.set(cv::CAP_PROP_FPS, 30);",
            "to read camera 1 as 1920x1080 in MJPG at 30 fps, in Python: camera = "
            "cv2.VideoCapture(1, cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_FOURCC, "
            "cv2.VideoWriter_fourcc(*'MJPG')); camera.set(cv2.CAP_PROP_FRAME_WIDTH, 1920); "
            "camera.set(cv2.CAP_PROP_FRAME_HEIGHT, 1080); camera.set(cv2.CAP_PROP_FPS, 30)"}));
    // DirectShow's order; a format the back end converts to is not asked for by code.
    EXPECT_EQ(sentenceLines(modeCode(0, "DSHOW", {{1280, 720}, "RGB24", 0, false},
                                     {"FPS", "FRAME_WIDTH", "FRAME_HEIGHT", "FOURCC"}))[0],
              "to read camera 0 as 1280x720 in RGB24, in C++: cv::VideoCapture camera(0, "
              "cv::CAP_DSHOW); camera.set(cv::CAP_PROP_FRAME_WIDTH, 1280); "
              "camera.set(cv::CAP_PROP_FRAME_HEIGHT, 720);");
}

// The code is the four characters A, quote, backslash, B. A bare quote would end the literal in
// the printed program, and a bare backslash would swallow the character after it.
TEST(ModeCode, AQuoteInAFormatCodeIsEscaped) {
    const std::vector<std::string> lines =
        sentenceLines(modeCode(0, "V4L2", {{64, 48}, "A'\\B", 0, true}, {"FOURCC"}));
    // Without this file's own escaping, the text sought is fourcc('A', '\'', '\\', 'B'): each
    // character has a literal of its own, and only the two special ones are escaped.
    EXPECT_NE(lines[0].find("cv::VideoWriter::fourcc('A', '\\'', '\\\\', 'B')"), std::string::npos)
        << lines[0];
    // Python keeps all four characters in one string, so the escapes stand inside it: *'A\'\\B'.
    EXPECT_NE(lines[1].find("cv2.VideoWriter_fourcc(*'A\\'\\\\B')"), std::string::npos) << lines[1];
}

// An infrared camera through GStreamer: one grey channel where the tool's V4L2 gave three, at a
// faster pace, so the tool's way is not offered as the better one.
TEST(DefaultBackend, AnotherTypeOfFrameIsToldAndASlowerWayIsNotAdvised) {
    ModeRead gstreamer = readOf({640, 360}, 30, 30);
    gstreamer.backend = "GSTREAMER";
    gstreamer.openSeconds = 0.18;
    gstreamer.frameType = CV_8UC1;
    const TakenFormat grey{"GREY", {640, 360}, 30};
    // The rate in the format taken, 30, is not the one compared. The 16.2 passed after it is the
    // pace the tool measured, and that is what the sentence gives. The last two arguments are the
    // back end's refusal, none here, and the type of the tool's own frames.
    const std::string told = sentenceOf(
        defaultBackendRead(2, "debian", gstreamer, {}, "V4L2", grey, 16.2, std::nullopt, CV_8UC3));
    EXPECT_NE(told.find("read 640x360 at 30 fps as CV_8UC1 frames, where this tool's V4L2 gave "
                        "CV_8UC3; this tool read 640x360 at 16.2 fps through V4L2"),
              std::string::npos)
        << told;
    // The back ends differ, which alone might call for advice, but the tool's 16.2 fps is slower
    // than the program's 30, so none may appear.
    EXPECT_EQ(told.find("to read it that way"), std::string::npos) << told;
    // The same type says nothing of it; a slower program's read still names the tool's way.
    gstreamer.frameType = CV_8UC3;
    // Now the program's way is the slower one, 10 against 29.5 fps, so the advice must come back.
    gstreamer.fps = 10;
    const std::string slower = sentenceOf(
        defaultBackendRead(2, "debian", gstreamer, {}, "V4L2", grey, 29.5, std::nullopt, CV_8UC3));
    EXPECT_EQ(slower.find("CV_8UC"), std::string::npos) << slower;
    EXPECT_NE(slower.find("to read it that way, open it with cv::VideoCapture(2, cv::CAP_V4L2)"),
              std::string::npos)
        << slower;
}

// Walks through four outcomes: another back end opened the camera, the same one did, none did, and
// no answer came in time.
TEST(DefaultBackend, WhatAProgramGetsBesideWhatTheToolRead) {
    ModeRead gstreamer = readOf({3840, 2160}, 3, 2.04);
    gstreamer.backend = "GSTREAMER";
    gstreamer.openSeconds = 4.6;
    // The last two arguments are left out, so neither a refusal nor frame types are told. The
    // measured 2.04 fps prints as "2 fps", and the tool's faster 24.9 brings the advice to name
    // V4L2.
    EXPECT_EQ(sentenceOf(defaultBackendRead(0, "debian", gstreamer, {}, "V4L2", trialTook, 24.9)),
              "a program that opens camera 0 with cv::VideoCapture(0), naming no back end, gets "
              "GSTREAMER in Debian's OpenCV (a pip-installed OpenCV has other back ends): it "
              "opened in 4.60 s and read 3840x2160 at 2 fps; this tool read 640x480 at 24.9 fps "
              "through V4L2: to read it that way, open it with cv::VideoCapture(0, cv::CAP_V4L2)");
    // With the tool's own back end there is nothing to advise, so the sentence ends in "as this
    // tool did", though the rates differ slightly, 24.5 against 24.9. GSTREAMER, given as tried
    // before, goes unmentioned because a back end did open the camera. The unset opening time
    // prints as 0.00 s.
    ModeRead v4l2 = readOf({640, 480}, 30, 24.5);
    v4l2.reportedFourcc = "BGR3";
    EXPECT_EQ(
        sentenceOf(defaultBackendRead(0, "debian", v4l2, {"GSTREAMER"}, "V4L2", trialTook, 24.9)),
        "a program that opens camera 0 with cv::VideoCapture(0), naming no back end, gets "
        "V4L2 in Debian's OpenCV (a pip-installed OpenCV has other back ends): it opened in "
        "0.00 s and read 640x480 in BGR3 at 24.5 fps, as this tool did");
    // An untouched reading stands for a camera that nothing opened; only then are the back ends
    // tried listed. "built-in" also changes whose OpenCV is named and drops the remark about pip.
    ModeRead none;
    EXPECT_EQ(sentenceOf(defaultBackendRead(2, "built-in", none, {"MSMF", "DSHOW"}, "DSHOW",
                                            trialTook, 25)),
              "a program that opens camera 2 with cv::VideoCapture(2), naming no back end, gets "
              "nothing in the OpenCV built into this tool: none of its camera back ends (MSMF, "
              "DSHOW) opened it");
    // Still not opened, but unfinished comes first here too: the result is "no answer" and not
    // "nothing".
    none.finished = false;
    EXPECT_EQ(sentenceOf(defaultBackendRead(0, "debian", none, {}, "V4L2", trialTook, 25)),
              "a program that opens camera 0 with cv::VideoCapture(0), naming no back end, gets no "
              "answer in Debian's OpenCV (a pip-installed OpenCV has other back ends): OpenCV had "
              "not opened and read it when the tool stopped waiting");
}

// GStreamer may open a camera and give no frame where its pipeline agrees on no format with
// the camera, when the error comes after OpenCV's open returned.
TEST(DefaultBackend, ABackEndThatOpenedButGaveNoFrameIsToldWhyWithTheOneThatReadsIt) {
    ModeRead gstreamer = readOf({0, 0}, 0, 0);
    gstreamer.backend = "GSTREAMER";
    gstreamer.openSeconds = 1.78;
    // The element and its message are quoted, and the detail follows in brackets. The cause is
    // never printed: it picks the explanation and the advice at the end.
    BackendRefusal refusal;
    refusal.element = "v4l2src0";
    refusal.message = "Internal data stream error.";
    refusal.detail = "streaming stopped, reason not-negotiated (-4)";
    refusal.cause = "format";
    const TakenFormat mjpeg{"MJPG", {1280, 720}, 30};
    const Finding told =
        defaultBackendRead(0, "debian", gstreamer, {}, "V4L2", mjpeg, 3.6, refusal);
    // The refusal is kept as a nested object in the facts, so the cause can be read without
    // parsing the sentence.
    EXPECT_EQ(told.facts["refusal"]["cause"], "format");
    EXPECT_EQ(sentenceOf(told),
              "a program that opens camera 0 with cv::VideoCapture(0), naming no back end, gets "
              "GSTREAMER in Debian's OpenCV (a pip-installed OpenCV has other back ends): it "
              "opened in 1.78 s but read no frame: GStreamer could not start OpenCV's pipeline "
              "for camera 0 (v4l2src ! videoconvert ! appsink): v4l2src0 said \"Internal data "
              "stream error.\" (streaming stopped, reason not-negotiated (-4)): the camera and "
              "OpenCV's pipeline agree on no format (this camera sends MJPG, and OpenCV's "
              "pipeline converts only raw video); name the back end that reads it: "
              "cv::VideoCapture(0, cv::CAP_V4L2)");
    // What it said counts only where no frame came.
    EXPECT_FALSE(
        defaultBackendRead(0, "debian", readOf({640, 480}, 30, 25), {}, "V4L2", mjpeg, 3.6, refusal)
            .facts.contains("refusal"));
}

// Builds the finding by hand, always for camera 0. The facts in the last parameter are merged over
// the common ones and decide which reason the sentence gives.
Finding passedOverWith(const char* backend, bool builtIn, const char* chosen, Facts missing = {}) {
    Finding finding{"default.passed-over"};
    finding.facts = {{"backend", backend}, {"builtIn", builtIn}, {"chosen", chosen}, {"device", 0}};
    // Left out, the parameter is null and not an empty object, so there are no entries to merge.
    if (!missing.is_null()) finding.facts.update(missing);
    return finding;
}

// A known missing element gives the most exact reason, naming the package that has it. Without
// one, GSTREAMER gets only "it did not open", while MSMF gets its own words, which depend on
// whether this OpenCV has it built in.
TEST(DefaultBackend, WhyABackEndTriedBeforeWasPassedOver) {
    EXPECT_EQ(sentenceOf(passedOverWith(
                  "GSTREAMER", true, "V4L2",
                  {{"missing", "v4l2src"}, {"package", "gstreamer1.0-plugins-good"}})),
              "cv::VideoCapture(0) passes over GSTREAMER, which it tries before V4L2: GStreamer "
              "here has no v4l2src, the element that reads V4L2 cameras (Debian's package "
              "gstreamer1.0-plugins-good has it)");
    EXPECT_EQ(sentenceOf(passedOverWith("GSTREAMER", true, "V4L2")),
              "cv::VideoCapture(0) passes over GSTREAMER, which it tries before V4L2: it did not "
              "open camera 0");
    EXPECT_EQ(sentenceOf(passedOverWith("MSMF", false, "DSHOW")),
              "cv::VideoCapture(0) passes over MSMF, which it tries before DSHOW: this OpenCV does "
              "not have it built in, and no plugin of it opened camera 0 (OpenCV's usual Windows "
              "builds have Media Foundation built in, and programs built with them read cameras "
              "through it)");
    EXPECT_EQ(sentenceOf(passedOverWith("MSMF", true, "DSHOW")),
              "cv::VideoCapture(0) passes over MSMF, which it tries before DSHOW: Media "
              "Foundation did not open camera 0, so a program built with OpenCV's usual Windows "
              "builds, which try it first too, reads it through DSHOW as well");
}

TEST(ModeAsked, TakenWhenSizeFormatAndRateAreThoseAsked) {
    const CameraMode mjpg{{1280, 720}, "MJPG", 30, true};
    // The list of differences also carries the verdict: an empty one means the mode was taken. Its
    // order matters, since vectors are compared element by element.
    struct Case {
        const char* name;
        CameraMode asked;
        TakenFormat taken;
        std::vector<std::string> differs;
    };
    // A rate of 29.97 is 0.1 percent off the 30 asked and passes; 10 does not. A rate of 0 or an
    // empty format in the mode asked means that nothing was asked, so that part is never listed as
    // differing.
    const Case cases[] = {
        {"AsAsked", mjpg, {"MJPG", {1280, 720}, 30}, {}},
        {"RateWithinFivePercent", mjpg, {"MJPG", {1280, 720}, 29.97}, {}},
        {"NoRateAskedTakesAny", {{1280, 720}, "", 0, false}, {"YUYV", {1280, 720}, 5}, {}},
        {"AnotherSize", mjpg, {"MJPG", {640, 480}, 30}, {"size"}},
        {"AnotherFormat", mjpg, {"YUYV", {1280, 720}, 30}, {"format"}},
        {"AFormatNotAskedIsNotChecked",
         {{1280, 720}, "", 30, false},
         {"YUYV", {1280, 720}, 30},
         {}},
        {"ASlowerRate", mjpg, {"MJPG", {1280, 720}, 10}, {"rate"}},
        {"AllThree", mjpg, {"YUYV", {640, 480}, 15}, {"size", "format", "rate"}},
    };
    for (const Case& c : cases) {
        // The measured 12.5 fps is far from the 30 asked in most rows, yet no row lists "rate"
        // because of it. The verdict must come from the rate the camera agreed to, not from the
        // pace of its frames.
        const Finding judged = judgeModeAsked(c.asked, c.taken, 12.5);
        EXPECT_EQ(judged.facts["differs"].get<std::vector<std::string>>(), c.differs) << c.name;
        EXPECT_EQ(judged.facts["taken"], c.differs.empty()) << c.name;
    }
}

TEST(ModeAsked, SaysWhatWasDeliveredInstead) {
    const CameraMode mjpg{{1280, 720}, "MJPG", 30, true};
    // The frames came at 6.66 fps, rounded to 6.7, and the mode still counts as taken: the slow
    // pace is only added in brackets.
    EXPECT_EQ(sentenceOf(judgeModeAsked(mjpg, {"MJPG", {1280, 720}, 30}, 6.66)),
              "the camera took the mode asked, 1280x720 in MJPG at 30 fps (the frames came at "
              "6.7 fps)");
    // Both rates are told: the 30 fps agreed beside the new size and format, and the 29.9 measured
    // in the brackets. As 30 is the rate asked, only size and format are named as different.
    EXPECT_EQ(sentenceOf(judgeModeAsked(mjpg, {"YUYV", {640, 480}, 30}, 29.9)),
              "the camera did not take the mode asked, 1280x720 in MJPG at 30 fps: OpenCV "
              "delivered 640x480 in YUYV at 30 fps instead (another size and format; the frames "
              "came at 29.9 fps); what it offers is below");
}

// The expected text here is only the end of the sentence; the test puts couldNotStart before it.
struct RefusalCase {
    const char* name;
    Facts refusal;
    const char* said;
};

// The beginning the rows share. It holds the camera number and both back ends, so it fits only
// findings made for camera 0 with GSTREAMER passed over for V4L2.
const char* const couldNotStart =
    "cv::VideoCapture(0) passes over GSTREAMER, which it tries before V4L2: GStreamer could not "
    "start OpenCV's pipeline for camera 0 (v4l2src ! videoconvert ! appsink): ";

// An empty detail leaves out the brackets after the quoted message, and an empty cause leaves out
// the advice.
Facts refusalOf(const char* message, const char* detail, const char* cause) {
    return {{"started", false},
            {"element", "v4l2src0"},
            {"message", message},
            {"detail", detail},
            {"cause", cause}};
}

// The cause, not GStreamer's message, chooses the advice: "format" and "missing-plugin" end by
// naming V4L2, while "busy" does not, since another back end would meet the same program holding
// the camera.
const RefusalCase refusalCases[] = {
    {"AFormatNamesTheCamerasFormatAndTheBackEndThatReadsIt",
     refusalOf("Internal data stream error.", "streaming stopped, reason not-negotiated (-4)",
               "format"),
     "v4l2src0 said \"Internal data stream error.\" (streaming stopped, reason not-negotiated "
     "(-4)): the camera and OpenCV's pipeline agree on no format (this camera sends JPEG, and "
     "OpenCV's pipeline converts only raw video); name the back end that reads it: "
     "cv::VideoCapture(0, cv::CAP_V4L2)"},
    {"ABusyCamera", refusalOf("Device '/dev/video0' is busy", "", "busy"),
     "v4l2src0 said \"Device '/dev/video0' is busy\": another program holds the camera; close "
     "it, then try again"},
    {"AMissingPlugin",
     refusalOf("Your GStreamer installation is missing a plug-in.", "", "missing-plugin"),
     "v4l2src0 said \"Your GStreamer installation is missing a plug-in.\": GStreamer lacks a "
     "plugin for this camera; install the plugin package that has it, or name the back end that "
     "reads it: cv::VideoCapture(0, cv::CAP_V4L2)"},
    {"AnUnknownCauseIsGStreamersWordsAlone",
     refusalOf("Cannot identify device '/dev/video0'.", "system error: No such file", ""),
     "v4l2src0 said \"Cannot identify device '/dev/video0'.\" (system error: No such file)"},
};

TEST(DefaultBackend, WhatABackEndSaidWhenAskedAgainIsToldWithWhatToDo) {
    for (const RefusalCase& c : refusalCases) {
        // Each row gets the camera's format, but only the "format" cause may mention it. A row
        // that showed JPEG elsewhere would fail.
        Finding finding = passedOverWith("GSTREAMER", true, "V4L2",
                                         {{"refusal", c.refusal}, {"cameraFormat", "JPEG"}});
        // The conversion is needed because two C string pointers cannot be added.
        EXPECT_EQ(sentenceOf(finding), std::string(couldNotStart) + c.said) << c.name;
    }
    // The pipeline started when asked again, so there are no words to quote: the empty strings
    // must not appear as empty quotes, and the sentence says that the obstacle did not last.
    Finding started = passedOverWith(
        "GSTREAMER", true, "V4L2",
        {{"refusal",
          {{"started", true}, {"element", ""}, {"message", ""}, {"detail", ""}, {"cause", ""}}}});
    EXPECT_EQ(sentenceOf(started),
              "cv::VideoCapture(0) passes over GSTREAMER, which it tries before V4L2: asked again "
              "on its own, GStreamer started OpenCV's pipeline for camera 0, so what stopped it "
              "then did not last");
}

}  // namespace
