// The camera read again after the trial, on scripted cameras: a short burst by the trial's frame
// rule, OpenCV's default back end, the better modes proven, and the search after a trial that
// read nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>
#include <string>
#include <thread>
#include <vector>

#include "capture/cameraPlatform.h"
#include "capture/readAgain/readAgain.h"
#include "diagnosis/mediaFoundation.h"
#include "tests/scriptedCamera.h"
#include "tests/sentenceLines.h"

namespace {

// Runs readBurst and readAgain on scripted cameras. A test sets Cameras::make to build the camera
// for each open; run() hands that opener, a trial from trialOf and a list of back ends to
// readAgain and gathers the findings in the order told. Tests compare the ids of those findings as
// one exact list, then look in Cameras::apis and Cameras::opened for what was asked of OpenCV and
// whether cameras were let go. Scripts are asked by read number, counted from 1, so framesThen(2,
// Read::Empty) gives frames on reads 1 and 2 and fails from the third on.
std::function<Read(int)> framesThen(int frames, Read ending) {
    return [frames, ending](int n) { return n <= frames ? Read::Frame : ending; };
}

// One script and what a burst must make of it: how many frames count, and whether an error text is
// kept. The number of reads is not listed, as the test derives it from frames.
struct BurstCase {
    const char* name;
    std::function<Read(int)> script;
    int frames;
    bool raised;
};

// The endings differ but are held to one rule: the first read that gives no new, whole picture
// ends the burst. A stale buffer on read 2 therefore leaves 1 frame, and a picture without columns
// on read 5 leaves 4.
const BurstCase burstCases[] = {
    {"AFastCameraGivesThirtyFramesAtMost", [](int) { return Read::Frame; }, 30, false},
    {"AFailedReadEndsIt", framesThen(2, Read::Empty), 2, false},
    {"AnOldBufferHandedOutAgainDoesNotCount", framesThen(1, Read::Stale), 1, false},
    {"AFrameWithoutColumnsDoesNotCount", framesThen(4, Read::NoColumns), 4, false},
    {"AnErrorEndsItAndIsKept", framesThen(3, Read::Throws), 3, true},
    {"NoFrameAtAll", [](int) { return Read::GrabFails; }, 0, false},
};

// GoogleTest finds this through the argument's namespace and prints the name when a case fails;
// without it the struct would be shown as raw bytes.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class Burst : public testing::TestWithParam<BurstCase> {};

TEST_P(Burst, FramesCountByTheTrialsRule) {
    const BurstCase& c = GetParam();
    ScriptedCamera camera(c.script);
    const ModeRead read = readBurst(camera);
    EXPECT_EQ(read.frames, c.frames);
    // The read that ended the burst is counted too: two frames and a failure make 3 reads. At the
    // limit of thirty the burst stops by itself, so 30 frames mean 30 reads.
    EXPECT_EQ(camera.reads, c.frames + (c.frames < 30 ? 1 : 0)) << "no read after the end";
    EXPECT_EQ(!read.error.empty(), c.raised);
    EXPECT_EQ(read.size, c.frames > 0 ? cv::Size(64, 48) : cv::Size());
    // A rate needs the time between two frames, so a burst of one frame has a size but no rate.
    EXPECT_EQ(read.fps > 0, c.frames > 1);
}

// The case's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cameras, Burst, testing::ValuesIn(burstCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Burst, ABlackPictureIsToldApart) {
    ScriptedCamera camera([](int) { return Read::Frame; });
    // Every channel is 2 of 255, not 0: a picture slightly above zero must still count as black.
    camera.picture = cv::Mat(48, 64, CV_8UC3, cv::Scalar(2, 2, 2));
    EXPECT_TRUE(readBurst(camera).black);
}

// The cameras a run opens, each as `make` sets it up for the back end asked.
struct Cameras {
    // Shared with the code under test, so a test can still ask a camera whether it was released
    // after readAgain has finished with it.
    std::vector<std::shared_ptr<ScriptedCamera>> opened;
    // The back end asked for at each open, cv::CAP_ANY where none was named. Entry i belongs to
    // opened[i].
    std::vector<int> apis;
    std::function<std::shared_ptr<ScriptedCamera>(int api)> make;

    // The opener keeps a pointer to this object, so the Cameras must stay in place and outlive the
    // run. The device number is ignored: the tests tell opens apart by back end.
    CameraOpener opener() {
        return [this](int, int api) {
            apis.push_back(api);
            opened.push_back(make(api));
            return opened.back();
        };
    }
};

// A camera that says it is `backend` and gives frames of the size set.
std::shared_ptr<ScriptedCamera> camera(int backend, std::function<Read(int)> script,
                                       bool opens = true) {
    auto made = std::make_shared<ScriptedCamera>(std::move(script), opens);
    // What the camera answers when asked which back end it has. It need not be the one asked for:
    // an open with cv::CAP_ANY has to report a real one.
    made->backend = backend;
    made->takesSize = true;
    return made;
}

// Keeps the order of telling and any repeats, so a finding told twice or too early fails the
// comparison.
std::vector<std::string> idsOf(const Findings& findings) {
    std::vector<std::string> ids;
    for (const Finding& finding : findings) ids.push_back(finding.id);
    return ids;
}

// A trial that took 640x480 in YUYV at 25 fps, the mark the other modes are measured against.
// framesRead picks the path through readAgain: 60 is a trial that worked, after which the default
// back end and better modes are read; 0 leads to the search for a mode that delivers.
TrialRead trialOf(int framesRead, std::vector<FormatOffer> offers = {}) {
    TrialRead trial;
    trial.deviceIndex = 0;
    trial.backend = backendNameOf(cv::CAP_V4L2);  // named as this build of OpenCV names it
    trial.framesRead = framesRead;
    trial.fps = 25;
    trial.taken = {"YUYV", {640, 480}, 25};
    trial.offers = std::move(offers);
    return trial;
}

// A back end asked why it refused answers nothing here, unless a test says what it answers.
std::optional<BackendRefusal> answerNothing(const std::string&, int, std::chrono::milliseconds) {
    return std::nullopt;
}

// The order of camerasIn counts: back ends listed before the one that opened are told as passed
// over. The DefaultRead that readAgain returns is dropped here; the test that needs it calls
// readAgain itself.
Findings run(const TrialRead& trial, Cameras& cameras, const std::vector<int>& camerasIn,
             const ReadLimits& limits = {}, const RefusalAsker& askWhy = answerNothing) {
    Findings told;
    readAgain(
        trial, cameras.opener(), camerasIn, [&](Finding f) { told.push_back(f); }, limits, askWhy);
    return told;
}

// Objects at namespace scope are initialised from top to bottom within a file, so these sizes must
// stay above webcamOffers, which copies them.
const cv::Size vga(640, 480);
const cv::Size hd(1280, 720);
const cv::Size fullHd(1920, 1080);

// Rates must be given from the smallest size to the largest and not be empty, since the last and
// first are taken as the offer's two rates: 2 and 25 for the YUYV offer below. They are read
// before the list is moved into the offer; afterwards it may be empty.
FormatOffer offer(const char* fourcc, cv::Size largest, std::vector<SizeRate> rates) {
    FormatOffer made{fourcc, "", vga, largest, rates.back().fps, rates.front().fps};
    made.rates = std::move(rates);
    return made;
}

const cv::Size uhd(3840, 2160);

// Chosen so that three different modes are worth trying after a trial at 640x480 and 25 fps. Only
// YUYV reaches 3840x2160, at 2 fps. YUYV drops to 10 fps at 1280x720, so the largest size that
// keeps 25 fps is MJPG's 1920x1080 at 30. At 640x480 MJPG's 60 fps beats YUYV's 25.
const std::vector<FormatOffer> webcamOffers = {
    offer("YUYV", uhd, {{vga, 25}, {hd, 10}, {fullHd, 5}, {uhd, 2}}),
    offer("MJPG", fullHd, {{vga, 60}, {hd, 30}, {fullHd, 30}})};

// V4L2 comes first in the list and is what the trial used, so a default open would repeat the
// trial. With no offers there is no mode to try either, and the run must end without a word or an
// open.
TEST(DefaultBackend, NotReadWhenItIsTheTrialsOwn) {
    Cameras cameras;
    cameras.make = [](int api) { return camera(api, framesThen(60, Read::Empty)); };
    const Findings told = run(trialOf(60), cameras, {cv::CAP_V4L2, cv::CAP_FIREWIRE});
    // The message is evaluated only when the expectation fails, and then there is a first line to
    // show.
    EXPECT_TRUE(told.empty()) << sentenceLines(told)[0];
    EXPECT_TRUE(cameras.apis.empty());
}

TEST(DefaultBackend, ABackEndPassedOverIsNamedBeforeTheOneThatOpened) {
    Cameras cameras;
    // Says V4L2 whatever is asked. Since GStreamer stands before V4L2 in the list, that answer
    // alone shows it was passed over.
    cameras.make = [](int) { return camera(cv::CAP_V4L2, [](int) { return Read::Frame; }); };
    const Findings told = run(trialOf(60), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2});
    ASSERT_EQ(idsOf(told),
              (std::vector<std::string>{"waiting", "default.passed-over", "default.backend"}));
    // One open, with no back end named: GStreamer is not opened separately to find out that it was
    // passed over.
    EXPECT_EQ(cameras.apis, std::vector<int>{cv::CAP_ANY});
    EXPECT_EQ(told[0].facts["step"], "default-backend");
    EXPECT_EQ(told[1].facts["backend"], backendNameOf(cv::CAP_GSTREAMER));
    EXPECT_EQ(told[2].facts["backend"], backendNameOf(cv::CAP_V4L2));
    EXPECT_TRUE(cameras.opened[0]->released);
}

// What the default back end read is given back to the trial's steps as it was read: where it
// opened the camera, through whichever back end, and only then.
TEST(DefaultBackend, WhatItReadIsGivenBackWhereItOpenedTheCamera) {
    const struct {
        const char* name;
        int framesRead;  // by the trial
        std::vector<int> camerasIn;
        int opensAs;  // the back end the camera opened with none named says it is; -1: none opens
        std::optional<int> frames;  // what the read gives back; none: nothing
    } cases[] = {
        {"AnotherBackEndThatDelivers",
         60,
         {cv::CAP_GSTREAMER, cv::CAP_V4L2},
         cv::CAP_GSTREAMER,
         30},
        {"TheTrialsOwnAfterOnePassedOver", 60, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, cv::CAP_V4L2, 30},
        {"NoBackEndOpensIt", 60, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, -1, std::nullopt},
        {"TheTrialsOwnIsTheDefault", 60, {cv::CAP_V4L2}, cv::CAP_V4L2, std::nullopt},
        {"NotReadAfterATrialThatReadNothing",
         0,
         {cv::CAP_GSTREAMER},
         cv::CAP_GSTREAMER,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cameras cameras;
        cameras.make = [&c](int api) {
            // An opensAs of -1 makes just the open without a named back end fail; an open that
            // names one would still succeed.
            const bool opens = api != cv::CAP_ANY || c.opensAs >= 0;
            return camera(
                api == cv::CAP_ANY ? c.opensAs : api, [](int) { return Read::Frame; }, opens);
        };
        // The trial has no offers, so no mode is read and the result can come only from the
        // default back end.
        const std::optional<DefaultRead> read = readAgain(
            trialOf(c.framesRead), cameras.opener(), c.camerasIn, [](Finding) {}, {},
            answerNothing);
        ASSERT_EQ(read.has_value(), c.frames.has_value());
        if (!read) continue;
        EXPECT_EQ(read->backend, backendNameOf(c.opensAs));
        // The script never fails, so the 30 in the table is the burst's own limit.
        EXPECT_EQ(read->frames, *c.frames);
        // The camera would take a size if one were set. Its own 64x48 coming back, not the trial's
        // 640x480, shows that the default read sets none.
        EXPECT_EQ(read->size, cv::Size(64, 48));
        EXPECT_GT(read->fps, 0);
    }
}

// Whether OpenCV here would pass over a GStreamer worth asking why.
bool gstreamerAskable() {
    // Both must hold: GStreamer is built into this OpenCV, and worthAskingAgain accepts it. The
    // tests that count on the asker being called are skipped otherwise.
    return cv::videoio_registry::isBackendBuiltIn(cv::CAP_GSTREAMER) &&
           worthAskingAgain(backendNameOf(cv::CAP_GSTREAMER));
}

TEST(DefaultBackend, ABackEndThatRefusedIsAskedWhyOnceTheCameraIsFree) {
    if (!gstreamerAskable()) GTEST_SKIP() << "this OpenCV has no GStreamer able to read cameras";
    Cameras cameras;
    cameras.make = [](int) { return camera(cv::CAP_V4L2, [](int) { return Read::Frame; }); };
    std::vector<std::string> asked;
    bool cameraFree = false;
    const RefusalAsker askWhy = [&](const std::string& backend, int device,
                                    std::chrono::milliseconds limit) {
        asked.push_back(backend + " " + std::to_string(device));
        // Noted during the call, because by the end of the run the camera is released in any case
        // and a later check would show nothing about the order.
        cameraFree = cameras.opened.size() == 1 && cameras.opened[0]->released;
        EXPECT_LE(limit, std::chrono::seconds(30)) << "within the step's announced bound";
        BackendRefusal refusal;
        refusal.element = "v4l2src0";
        refusal.message = "Internal data stream error.";
        refusal.cause = "format";
        return std::optional<BackendRefusal>(refusal);
    };
    const Findings told = run(trialOf(60), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, {}, askWhy);
    // Asked once, about the back end passed over and the trial's device 0; V4L2, which opened, is
    // not asked about.
    EXPECT_EQ(asked, std::vector<std::string>{backendNameOf(cv::CAP_GSTREAMER) + " 0"});
    EXPECT_TRUE(cameraFree) << "asked while OpenCV still held the camera";
    ASSERT_EQ(idsOf(told),
              (std::vector<std::string>{"waiting", "default.passed-over", "default.backend"}));
    EXPECT_EQ(told[1].facts["refusal"]["cause"], "format");
    // The format the trial took goes with the refusal, whose cause here is the format.
    EXPECT_EQ(told[1].facts["cameraFormat"], "YUYV");
}

TEST(DefaultBackend, ABackEndThatOpenedButGaveNoFrameIsAskedWhyOnceTheCameraIsFree) {
    if (!gstreamerAskable()) GTEST_SKIP() << "this OpenCV has no GStreamer able to read cameras";
    Cameras cameras;
    // Opens as GStreamer, but the first grab already fails. GStreamer was therefore not passed
    // over, and the reason belongs to default.backend, with 0 frames, instead of
    // default.passed-over.
    cameras.make = [](int) { return camera(cv::CAP_GSTREAMER, framesThen(0, Read::GrabFails)); };
    bool cameraFree = false;
    const RefusalAsker askWhy = [&](const std::string& backend, int, std::chrono::milliseconds) {
        EXPECT_EQ(backend, backendNameOf(cv::CAP_GSTREAMER));
        cameraFree = cameras.opened.size() == 1 && cameras.opened[0]->released;
        BackendRefusal refusal;
        refusal.message = "Internal data stream error.";
        refusal.cause = "format";
        return std::optional<BackendRefusal>(refusal);
    };
    const Findings told = run(trialOf(60), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, {}, askWhy);
    EXPECT_TRUE(cameraFree) << "asked while OpenCV still held the camera";
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "default.backend"}));
    EXPECT_EQ(told[1].facts["frames"], 0);
    EXPECT_EQ(told[1].facts["refusal"]["cause"], "format");
    // The advice names the back end the trial read through, since the default one opens the camera
    // but delivers nothing.
    EXPECT_THAT(sentenceOf(told[1]),
                testing::EndsWith("name the back end that reads it: cv::VideoCapture(0, cv::CAP_" +
                                  backendNameOf(cv::CAP_V4L2) + ")"));
}

TEST(DefaultBackend, ABackEndThatDoesNotAnswerInTimeEndsTheReads) {
    if (!gstreamerAskable()) GTEST_SKIP() << "this OpenCV has no GStreamer able to read cameras";
    Cameras cameras;
    cameras.make = [](int) { return camera(cv::CAP_V4L2, [](int) { return Read::Frame; }); };
    // Still holding the camera when the tool stops waiting.
    const RefusalAsker stuck = [](const std::string&, int, std::chrono::milliseconds) {
        // Six times the limit set below, and the limit passed in is ignored, so only readAgain's
        // own wait can end the step. The lambda captures nothing, so it may still be running when
        // the test has returned.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return std::optional<BackendRefusal>();
    };
    ReadLimits limits;
    limits.defaultBackend = std::chrono::milliseconds(500);
    // The offers matter here: without them no mode would be read anyway, and the single open
    // checked below would prove nothing.
    const Findings told =
        run(trialOf(60, webcamOffers), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, limits, stuck);
    ASSERT_EQ(idsOf(told),
              (std::vector<std::string>{"waiting", "default.passed-over", "default.backend"}));
    // The back end is still told as passed over, just without a reason, as none came in time.
    EXPECT_FALSE(told[1].facts.contains("refusal"));
    EXPECT_EQ(cameras.apis, std::vector<int>{cv::CAP_ANY}) << "no mode read while it may be held";
}

TEST(DefaultBackend, WhatLibrariesWriteMeanwhileIsSortedNotShown) {
    Cameras cameras;
    cameras.make = [](int) {
        // OpenCV abandons a GStreamer pipeline, and a library says something else.
        std::fputs(
            "\n(webcam-check:188): GStreamer-CRITICAL **: 04:44:01.207: \n"
            "Trying to dispose element pipeline0, but it is in PAUSED instead of the NULL "
            "state.\nYou need to explicitly set elements to the NULL state before\n\n",
            stderr);
        std::fputs("libv4l2: error turning on stream: No space left on device\n", stderr);
        return camera(cv::CAP_V4L2, [](int) { return Read::Frame; });
    };
    // Capturing must start before the run, since the camera writes its lines while it is being
    // opened.
    testing::internal::CaptureStderr();
    const Findings told = run(trialOf(60), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2});
    // Nothing may pass through to the user's screen; what was written comes back as a finding
    // instead.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(idsOf(told).back(), "read.library-output");
    // The GStreamer warning covers several lines but is recognised and left out of the count; the
    // libv4l2 line is the one that remains.
    EXPECT_EQ(told.back().facts["lines"], 1);
    EXPECT_EQ(sentenceLines(told).back(),
              "while camera 0 was read as cv::VideoCapture(0) does, OpenCV or a "
              "library under it wrote 1 line this tool does not know; the first: \"libv4l2: error "
              "turning on stream: No space left on device\"");
}

TEST(DefaultBackend, NoBackEndOpensTheCamera) {
    Cameras cameras;
    cameras.make = [](int api) {
        // The camera object exists but reports that it is not open, which is how OpenCV answers
        // when no back end takes a device.
        return camera(
            api, [](int) { return Read::Frame; }, false);
    };
    const Findings told = run(trialOf(60), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2});
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "default.not-opened"}));
    // The whole list is told as tried, in its order, though the back ends were not opened one by
    // one.
    EXPECT_EQ(told[1].facts["tried"],
              (Facts{backendNameOf(cv::CAP_GSTREAMER), backendNameOf(cv::CAP_V4L2)}));
}

// Media Foundation, slow to open unless the variable it reads at each open turns its hardware
// transforms off: what each open saw of the variable, in order.
TEST(DefaultBackend, ASlowMediaFoundationOpenIsTriedAgainWithoutHardwareTransforms) {
    const std::string variable = hardwareTransformsVariable;
    for (const bool slow : {false, true}) {
        setEnvironment(variable, "1");  // the user's own, to be put back
        std::vector<std::string> seen;
        Cameras cameras;
        cameras.make = [&](int) {
            // Read inside the open, because what counts is the variable's value at that moment,
            // not before or after the run.
            const char* value = std::getenv(variable.c_str());
            seen.push_back(value != nullptr ? value : "");
            // With "1" the open takes 1000 ms, twice the 500 ms allowed; with "0" it returns at
            // once, so the second open is the faster one.
            if (slow && seen.back() != "0") {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
            return camera(cv::CAP_MSMF, [](int) { return Read::Frame; });
        };
        ReadLimits limits;
        limits.slowOpen = std::chrono::milliseconds(500);
        const Findings told = run(trialOf(60), cameras, {cv::CAP_MSMF, cv::CAP_V4L2}, limits);
        const char* after = std::getenv(variable.c_str());
        // Checked before the variable is cleared, as changing the environment may invalidate the
        // pointer getenv gave.
        EXPECT_STREQ(after, "1") << "the variable is put back as it was";
        // Cleared before the assertions below, which can leave the test early and would otherwise
        // leave the value behind for later tests.
        setEnvironment(variable, std::nullopt);
        if (!slow) {
            EXPECT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "default.backend"}));
            EXPECT_EQ(seen, std::vector<std::string>{"1"});
            continue;
        }
        ASSERT_EQ(idsOf(told),
                  (std::vector<std::string>{"waiting", "default.backend", "waiting",
                                            "msmf.reopened", "msmf.reopened-code",
                                            "msmf.reopened-code", "msmf.reopened-code"}));
        // The second open names Media Foundation, so that it times the same back end again and not
        // whichever one the default finds.
        EXPECT_EQ(cameras.apis, (std::vector<int>{cv::CAP_ANY, cv::CAP_MSMF}));
        EXPECT_EQ(seen, (std::vector<std::string>{"1", "0"}));
        EXPECT_EQ(told[2].facts["step"], "msmf-reopen");
        EXPECT_TRUE(told[3].facts["helped"].get<bool>()) << sentenceOf(told[3]);
        for (const auto& opened : cameras.opened) EXPECT_TRUE(opened->released);
    }
}

TEST(BetterModes, WhereProgramsReadThroughMediaFoundationWhatItTakesOfTheBestIsSaid) {
    Cameras cameras;
    cameras.make = [](int api) {
        // The default open turns out to be Media Foundation, while an open that names a back end
        // gets that one. Programs and the trial thus read through different back ends.
        return camera(api == cv::CAP_ANY ? cv::CAP_MSMF : api, [](int) { return Read::Frame; });
    };
    TrialRead trial = trialOf(60, webcamOffers);
    trial.programsReadThroughMediaFoundation = true;
    const Findings told = run(trial, cameras, {cv::CAP_MSMF, cv::CAP_V4L2});
    ASSERT_EQ(idsOf(told).back(), "msmf.modes");
    // The Media Foundation finding comes last, after the code for the best mode, because it is
    // about that mode.
    EXPECT_EQ(idsOf(told)[idsOf(told).size() - 2], "modes.code");
    EXPECT_EQ(told.back().facts["mode"]["fourcc"], "MJPG");
    EXPECT_EQ(told.back().facts["trialBackend"], backendNameOf(cv::CAP_V4L2));
}

TEST(BetterModes, EachIsProvenAndTheBestDeliveredGetsItsCode) {
    Cameras cameras;
    cameras.make = [](int api) { return camera(api, [](int) { return Read::Frame; }); };
    // Reckoned with the rates asked for, 1920x1080 at 30 fps is about 62 million pixels a second,
    // against 18 million for 640x480 at 60 and 17 million for 3840x2160 at 2. The second mode is
    // therefore the one expected to get the code, neither the largest nor the fastest.
    const Findings told = run(trialOf(60, webcamOffers), cameras, {cv::CAP_V4L2});
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "modes.tried", "modes.tried",
                                                     "modes.tried", "modes.code", "modes.code"}));
    EXPECT_EQ(told[0].facts["modes"], 3);
    const std::vector<std::string> lines = sentenceLines(told);
    // The largest picture; the largest that keeps the trial's rate; the fastest at its size.
    EXPECT_THAT(lines[1], testing::StartsWith("asked for 3840x2160 in YUYV at 2 fps: OpenCV read "
                                              "3840x2160 at "));
    EXPECT_THAT(lines[2], testing::StartsWith("asked for 1920x1080 in MJPG at 30 fps: OpenCV read "
                                              "1920x1080 at "));
    EXPECT_THAT(lines[3], testing::StartsWith("asked for 640x480 in MJPG at 60 fps: OpenCV read "
                                              "640x480 at "));
    // The most picture a second.
    EXPECT_THAT(lines[4], testing::StartsWith("to read camera 0 as 1920x1080 in MJPG at 30 fps, "));
    // Every camera went through the trial's back end; a format other than the trial's was asked
    // for by its code.
    EXPECT_EQ(cameras.apis, (std::vector<int>(3, cameraApi())));
    const double mjpg = cv::VideoWriter::fourcc('M', 'J', 'P', 'G');
    EXPECT_EQ(cameras.opened[0]->setting(cv::CAP_PROP_FOURCC), 0);
    EXPECT_EQ(cameras.opened[1]->setting(cv::CAP_PROP_FOURCC), mjpg);
    EXPECT_EQ(cameras.opened[2]->setting(cv::CAP_PROP_FOURCC), mjpg);
    for (const auto& opened : cameras.opened) EXPECT_TRUE(opened->released);
}

TEST(BetterModes, OnlyAModeThatDeliveredTheSizeAskedGetsItsCode) {
    Cameras cameras;
    cameras.make = [](int api) {
        auto made = camera(api, [](int) { return Read::Frame; });
        // cv::Mat takes rows before columns, so this is a 640x480 picture.
        made->picture = cv::Mat(480, 640, CV_8UC3, cv::Scalar(20, 120, 220));
        cv::randu(made->picture, cv::Scalar(0, 0, 0), cv::Scalar(255, 255, 255));
        // Undoes what camera() set: the camera accepts a request for another size but goes on
        // giving 640x480. The requests for 3840x2160 and 1920x1080 are then told as size-kept.
        made->takesSize = false;
        return made;
    };
    const Findings told = run(trialOf(60, webcamOffers), cameras, {cv::CAP_V4L2});
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "modes.tried", "modes.tried",
                                                     "modes.tried", "modes.code", "modes.code"}));
    EXPECT_EQ(told[1].facts["outcome"], "size-kept");
    EXPECT_EQ(told[2].facts["outcome"], "size-kept");
    EXPECT_EQ(told[3].facts["outcome"], "as-asked");  // 640x480 is what it gives anyway
    // 1920x1080 would have won on pixels a second but did not arrive, so the code is for the one
    // mode that gave what was asked.
    EXPECT_THAT(sentenceOf(told[4]), testing::StartsWith("to read camera 0 as 640x480 in MJPG "));
}

TEST(BetterModes, AnErrorOpeningTheCameraAgainIsSaidWithTheMode) {
    // Throws at each open. The error must be caught mode by mode: the three modes are each told as
    // tried, and the exception does not leave readAgain.
    const CameraOpener failing = [](int, int) -> std::shared_ptr<cv::VideoCapture> {
        throw cv::Exception(cv::Error::StsError, "device busy", "open", "", 0);
    };
    Findings told;
    readAgain(trialOf(60, webcamOffers), failing, {cv::CAP_V4L2},
              [&](Finding f) { told.push_back(f); });
    ASSERT_EQ(idsOf(told),
              (std::vector<std::string>{"waiting", "modes.tried", "modes.tried", "modes.tried"}));
    EXPECT_EQ(told[1].facts["outcome"], "not-opened");
    EXPECT_THAT(sentenceOf(told[1]), testing::HasSubstr("could not open the camera again (OpenCV "
                                                        "raised: "));
    EXPECT_THAT(sentenceOf(told[1]), testing::HasSubstr("device busy"));
}

// A camera that gives frames only in `fourcc`, as one whose other formats the driver breaks.
std::shared_ptr<ScriptedCamera> deliveringOnlyIn(int api, const char* fourcc) {
    // The script has to look at the camera it belongs to, which does not exist yet, so it holds a
    // slot filled in once the camera is made. The slot keeps a plain pointer: a shared one would
    // make the camera own itself through its script and never be freed.
    auto self = std::make_shared<ScriptedCamera*>(nullptr);
    const double code = cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
    auto made = camera(api, [self, code](int) {
        // Looked up at each read, since the format is set only after the camera has been opened.
        return (*self)->setting(cv::CAP_PROP_FOURCC) == code ? Read::Frame : Read::Empty;
    });
    *self = made.get();
    return made;
}

TEST(ModeSearch, AfterATrialThatReadNothingItStopsAtTheFirstModeThatDelivers) {
    // YUYV at 640x480 and 25 fps is what the trial already took, so it is not tried again. That
    // leaves NV12 and MJPG at the trial's size; MJPG is tried at 640x480 and 25 fps, not at the
    // 1920x1080 it also offers.
    const std::vector<FormatOffer> offers = {
        offer("YUYV", fullHd, {{vga, 25}, {fullHd, 5}}), offer("NV12", vga, {{vga, 30}}),
        offer("MJPG", fullHd, {{vga, 25}, {fullHd, 30}}), offer("GREY", vga, {{vga, 15}})};
    Cameras cameras;
    cameras.make = [](int api) { return deliveringOnlyIn(api, "MJPG"); };
    const Findings told = run(trialOf(0, offers), cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2});
    // No default back end: a camera that gave nothing would keep it waiting.
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "modes.tried", "modes.tried",
                                                     "modes.code", "modes.code"}));
    EXPECT_EQ(told[0].facts["step"], "mode-search");
    EXPECT_EQ(told[0].facts["modes"], 2);  // the colour camera's GREY is not its own kind's
    const std::vector<std::string> lines = sentenceLines(told);
    EXPECT_THAT(lines[1], testing::StartsWith("asked for 640x480 in NV12 at 30 fps: OpenCV opened "
                                              "the camera but read no frame"));
    EXPECT_THAT(lines[2], testing::StartsWith("asked for 640x480 in MJPG at 25 fps: OpenCV read "));
    EXPECT_THAT(lines[3], testing::StartsWith("to read camera 0 as 640x480 in MJPG at 25 fps, "));
    // One open for NV12, which gives no frame, and one for MJPG, which does.
    EXPECT_EQ(cameras.opened.size(), 2u);

    // Where the failure was explained already, no mode would mend it; nor, after a camera
    // went away mid-trial, would any back end or mode find it again.
    for (const int framesRead : {0, 27}) {
        TrialRead explained = trialOf(framesRead, offers);
        explained.failureExplained = true;
        EXPECT_TRUE(run(explained, cameras, {cv::CAP_GSTREAMER, cv::CAP_V4L2}).empty());
    }
    // The same Cameras is used throughout, so a count still at 2 shows that neither explained
    // trial opened a camera.
    EXPECT_EQ(cameras.opened.size(), 2u);
}

TEST(ModeSearch, AReadThatDoesNotEndInTimeEndsTheReads) {
    Cameras cameras;
    // Shared with the late read's thread, which may outlive a failing test.
    auto releasedLate = std::make_shared<std::promise<void>>();
    cameras.make = [releasedLate](int api) {
        auto slow = camera(api, [](int n) {
            if (n > 1) return Read::Empty;
            // Twenty times the 50 ms a mode is given, so the wait is over long before the first
            // frame arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            return Read::Frame;
        });
        // A promise takes one value and throws at a second, so this relies on one camera being
        // opened and released once.
        slow->onRelease = [releasedLate] { releasedLate->set_value(); };
        return slow;
    };
    ReadLimits limits;
    limits.mode = std::chrono::milliseconds(50);
    const std::vector<FormatOffer> offers = {offer("YUYV", vga, {{vga, 25}}),
                                             offer("NV12", vga, {{vga, 30}}),
                                             offer("MJPG", vga, {{vga, 30}})};
    const Findings told = run(trialOf(0, offers), cameras, {cv::CAP_V4L2}, limits);
    // Two modes were due, NV12 and MJPG, but the second is not tried: the late read may still hold
    // the camera.
    ASSERT_EQ(idsOf(told), (std::vector<std::string>{"waiting", "modes.tried"}));
    EXPECT_EQ(told[1].facts["outcome"], "unfinished");
    // The bound announced beforehand: 2 modes at 50 ms each make 0.1 seconds.
    EXPECT_DOUBLE_EQ(told[0].facts["seconds"].get<double>(), 0.1);
    // The late read ends on its own, and lets go of its camera.
    ASSERT_EQ(releasedLate->get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready);
    // Counted after the late read has let go, so a second open made in the meantime would show
    // here too.
    ASSERT_EQ(cameras.opened.size(), 1u);
}

}  // namespace
