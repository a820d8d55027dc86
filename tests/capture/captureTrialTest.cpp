// The capture trial on a camera faked by subclassing the library's capture type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/cameraPlatform.h"
#include "capture/modeRead.h"
#include "capture/trial/captureTrial.h"
#include "capture/trial/trialSteps.h"
#include "diagnosis/words/sentences.h"
#include "tests/scriptedCamera.h"

namespace {

// The expected texts are compared with the whole of standard output, so one changed letter, line
// break or trailing space fails the tests. Tests join them in the order the trial writes them: the
// opening, the headless line if there is no display, then one of the two verdicts.
const std::string opened =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n";
// Expected with Preview::NoDisplay and left out with Preview::Window.
const std::string headless = "No display found: reading the frames without a preview window.\n";
// Both verdicts close with the invitation to press Enter. TrialVerdict cuts them at the first
// "Press Enter" to get the verdict alone, so those words must not come earlier in either text.
const std::string compatible =
    "Your webcam is compatible with OpenCV.\n"
    "Press Enter to exit.\n";
const std::string notReadable =
    "Your webcam can not be read by OpenCV.\n"
    "If possible, try the following: \n"
    "- install/update latest drivers\n"
    "- disable webcam splitting software\n"
    "- use a different webcam\n"
    "Press Enter to exit.\n";

// One scripted camera and everything the trial must report about it. The script gets the number of
// the read, counted from 1, and its answer decides what that read yields.
struct TrialCase {
    const char* name;
    std::function<Read(int)> script;
    // The read that fails counts too: 59 frames followed by an empty one make 60 reads.
    int expectedReads;
    bool expectedCompatible;
    // MatchesRegex has to match the whole text, not a part of it, so a pattern must account for
    // each remark in its order, and literal brackets are escaped.
    const char* expectedRemarks;  // standard error, as an extended regular expression
};

// The what-was-read line for n frames of the scripted camera's 64x48.
#define READ_LINE(n) \
    "webcam-check: read " n " of 64x48 in [0-9.]+ s \\([0-9.]+ fps\\) through V4L2\n"
// This and READ_LINE are macros because the compiler joins neighbouring string literals, which it
// can't do with constants. Their arguments must be literals too, with "1 frame" in the singular.
// Times and rates differ from run to run, so the patterns take any digits and dots there.
#define AFTER "after [0-9.]+ s\n"

// Read n goes wrong as `failure` says; every read before it delivers a frame.
std::function<Read(int)> failingAt(int n, Read failure) {
    // The copies made by [=] are needed because the returned function outlives this call. Only
    // read n fails: a trial that carried on past it would get frames again, and the count of reads
    // would then come out higher than expected.
    return [=](int read) { return read == n ? failure : Read::Frame; };
}

// A failure at read n is worded as a stop after n - 1 frames, followed by the line for those n - 1
// frames: failing at read 5 gives "after 4 frames: read 5 failed". A failure at read 1 has its own
// sentence and no such line, as there is no frame to describe. Exceptions name the read they ended
// instead.
const TrialCase trialCases[] = {
    {"SixtyUsableFrames", [](int) { return Read::Frame; }, 60, true, READ_LINE("60 frames")},
    {"EmptyFirstFrame", failingAt(1, Read::Empty), 1, false,
     "webcam-check: no frame came from the camera: the first read failed " AFTER},
    {"FiftyNineThenEmpty", failingAt(60, Read::Empty), 60, false,
     "webcam-check: the camera stopped after 59 frames: read 60 failed " AFTER READ_LINE(
         "59 frames")},
    {"RowsButNoColumns", failingAt(5, Read::NoColumns), 5, false,
     "webcam-check: the camera stopped after 4 frames: read 5 failed " AFTER READ_LINE("4 frames")},
    {"FailedGrab", failingAt(2, Read::GrabFails), 2, false,
     "webcam-check: the camera stopped after 1 frame: read 2 failed " AFTER READ_LINE("1 frame")},
    // The library left its last full-size buffer in the frame but said no frame came.
    {"FullSizeFrameFromAFailedRead", failingAt(1, Read::Stale), 1, false,
     "webcam-check: no frame came from the camera: the first read failed " AFTER},
    {"ExceptionOnTenthRead", failingAt(10, Read::Throws), 10, false,
     "webcam-check: OpenCV raised an error on read 10: OpenCV.* camera gone in function "
     "'grab'\n" READ_LINE("9 frames")},
    {"NonLibraryException", failingAt(3, Read::ThrowsOther), 3, false,
     "webcam-check: an unknown error ended read 3\n" READ_LINE("2 frames")},
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TrialCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.name; }

// The parameter pairs a case with whether the preview window is shown.
class Trial : public testing::TestWithParam<std::tuple<TrialCase, bool>> {
protected:
    // Qt reads this variable when its application starts, so it has to be set before the first
    // window opens. The offscreen platform needs no display, and the final 1 replaces a value
    // already in the environment. Many tests outside this fixture make the same call themselves,
    // since a filter may run one of them alone.
    static void SetUpTestSuite() { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

TEST_P(Trial, ReadsUntilTheFirstUnusableFrameThenClosesReleasesAndJudges) {
    const auto& [c, showPreview] = GetParam();
    // The test keeps its own shared pointer, so the camera's records can still be read after the
    // trial has returned.
    auto camera = std::make_shared<ScriptedCamera>(c.script);
    std::ostringstream out;
    std::ostringstream err;
    // The camera gets the stream the trial writes to, so that it can note what had been written at
    // the moment of its release; outputAtRelease is checked against that below.
    camera->out = &out;

    // No questions are passed along, so the remarks checked below come from the trial itself.
    runCaptureTrialOn(camera, TrialOptions{showPreview ? Preview::Window : Preview::NoDisplay}, out,
                      err);

    EXPECT_EQ(out.str(), opened + (showPreview ? "" : headless) +
                             (c.expectedCompatible ? compatible : notReadable));
    EXPECT_THAT(err.str(), testing::MatchesRegex(c.expectedRemarks));
    // An exact count shows both limits at once: the trial stops at the first unusable frame, and
    // it ends after 60 good ones.
    EXPECT_EQ(camera->reads, c.expectedReads);
    // With a preview, the number of reads made while the window was open must equal all the reads,
    // so the window has to be there before the first one. Headless, no read may see a window.
    EXPECT_EQ(camera->readsWithWindow, showPreview ? c.expectedReads : 0);
    // The window is closed and the device released before the verdict is written.
    EXPECT_TRUE(camera->released);
    // Together with the output check that follows, this fixes the order: close the window, release
    // the device, write the verdict. At release the output must hold the opening text and nothing
    // more.
    EXPECT_FALSE(camera->windowOpenAtRelease);
    EXPECT_EQ(camera->outputAtRelease, opened + (showPreview ? "" : headless));
    EXPECT_FALSE(previewWindowOpen());
}

// Combine runs each of the 8 cases with both values of the flag, which makes 16 tests.
INSTANTIATE_TEST_SUITE_P(Frames, Trial,
                         testing::Combine(testing::ValuesIn(trialCases), testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest wants unique names without spaces or punctuation, which
                             // is why the case names are written as one word. The suffix keeps the
                             // two runs of a case apart, as in FailedGrabHeadless and
                             // FailedGrabWithPreview.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithPreview" : "Headless");
                         });

TEST(TrialNotOpened, WritesOneLineAndTouchesNothing) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The second argument makes the camera report that it is not open. The script would deliver
    // frames, so a trial that read anyway would show up in the count of reads.
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }, false);
    std::ostringstream out;
    std::ostringstream err;
    // A window is asked for on purpose: the last check then proves that none is opened for a
    // camera that did not open.
    runCaptureTrialOn(camera, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    // Nothing is written here because no question was passed in. The next test passes one, and
    // then a reason must follow.
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(camera->reads, 0);
    EXPECT_FALSE(camera->released);
    EXPECT_FALSE(previewWindowOpen());
}

// A camera that does not open always gets its reason: what was found, or that nothing asked
// told why; and a camera whose formats were asked has its kind in the outcome.
TEST(TrialNotOpened, EndsWithItsReasonEvenWhereNothingAskedTellsIt) {
    // In the first round the question tells nothing and the trial has to add "open.unexplained"
    // itself. In the second the question tells "open.in-use", which must then stand alone as the
    // one finding.
    for (const bool found : {false, true}) {
        auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; }, false);
        CameraQuestions ask;
        ask.whyNotOpened = onlyTells([found](const Tell& tell) {
            if (found)
                tell(
                    Finding{"open.in-use", {{"node", "/dev/video0"}, {"holders", Facts::array()}}});
        });
        // The kind must reach the outcome although the camera never opened and no frame was read.
        ask.kind = [] { return CameraKind::Depth; };
        std::ostringstream out;
        std::ostringstream err;
        const TrialOutcome outcome =
            runCaptureTrialOn(camera, TrialOptions{Preview::Declined}, out, err, ask);
        EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
        EXPECT_EQ(outcome.kind, CameraKind::Depth);
        // This is an ASSERT because the next line takes the first finding, which an empty list
        // would not have. The remarks are printed on failure to show what was told instead.
        ASSERT_EQ(outcome.findings.size(), 1u) << err.str();
        EXPECT_EQ(outcome.findings[0].id, found ? "open.in-use" : "open.unexplained");
        if (!found) {
            EXPECT_THAT(err.str(), testing::StartsWith("webcam-check: OpenCV's V4L2 back end did "
                                                       "not open the camera, and nothing this "
                                                       "tool asked tells why"));
        }
    }
}

TEST(TrialFailuresOutsideTheFrameLoop, DoNotEndTheTrial) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto unanswered = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // Asking this camera whether it is open throws. The trial must treat that as a camera that did
    // not open, pass the error's text to the remarks and read nothing.
    unanswered->throwOnOpenCheck = true;
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(unanswered, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), "Device could not be opened. Press Enter to exit.\n");
    EXPECT_THAT(err.str(), testing::MatchesRegex("webcam-check: .*no camera.*\n"));
    EXPECT_EQ(unanswered->reads, 0);

    auto stuck = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // All 60 frames arrive and then the release throws. The verdict must still be the good one,
    // with the error written before the line about the frames, and the window must be gone all the
    // same.
    stuck->throwOnRelease = true;
    // The streams are used a second time, so the text of the first camera has to be cleared or it
    // would stand in front of the second's.
    out.str("");
    err.str("");
    runCaptureTrialOn(stuck, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), opened + compatible);
    EXPECT_THAT(err.str(),
                testing::MatchesRegex("webcam-check: .*stuck.*\n" READ_LINE("60 frames")));
    EXPECT_FALSE(previewWindowOpen());
}

TEST(TrialPreview, AWindowClosedByTheUserComesBackAndTheTrialGoesOn) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Stays 0 if the window is not back by read 21, which fails the check at the end.
    int reopenedAt = 0;
    auto camera = std::make_shared<ScriptedCamera>([&](int n) {
        // Destroying the window during read 20 stands for the user closing it. Showing that frame
        // must create it again, so it is already open when read 21 begins.
        if (n == 20) cv::destroyWindow("Preview");
        if (n == 21 && previewWindowOpen()) reopenedAt = n;
        return Read::Frame;
    });
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, TrialOptions{Preview::Window}, out, err);
    EXPECT_EQ(out.str(), opened + compatible);
    EXPECT_EQ(reopenedAt, 21);
}

TEST(TrialPicture, WhatTheFramesShowedFollowsWhatWasReadAndLeavesTheVerdictAlone) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // cv::Mat takes rows before columns, so this is the 64x48 frame. Each pixel is zero and each
    // read gives the same picture, which is why two remarks are expected: one for staying black
    // and one for never changing.
    camera->picture = cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(0));
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err);
    EXPECT_EQ(out.str(), opened + headless + compatible);
    // The line about what was read comes first and the remarks on the picture follow it.
    EXPECT_THAT(err.str(), testing::MatchesRegex(READ_LINE(
                               "60 frames") "webcam-check: the "
                                            "picture stayed black: .*\n"
                                            "webcam-check: the picture never changed: .*\n"));
}

TEST(TrialOffers, TheCameraIsAskedWhatItOffersOnceReleasedAndTheAnswerFollows) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Read 31 fails, so 30 frames have come by then and their size is known to the question about
    // the offers.
    auto camera = std::make_shared<ScriptedCamera>(failingAt(31, Read::Empty));
    std::ostringstream out;
    std::ostringstream err;
    bool releasedWhenAsked = false;
    cv::Size askedFor;
    CameraQuestions ask;
    ask.offers = [&](cv::Size taken) {
        // The camera's state is noted inside the question, as after the trial it would be released
        // in either case.
        releasedWhenAsked = camera->released;
        askedFor = taken;
        // The two numbers after the sizes are rates: 5 fps belongs to the largest size and 30 fps
        // to the smallest, as the sentence expected below spells out.
        return std::vector<FormatOffer>{{"YUYV", "YUYV 4:2:2", {64, 48}, {128, 96}, 5, 30}};
    };
    // Frames did come, so this question must not be put. If it were, its text would land among the
    // remarks and the pattern, which covers all of them, would no longer match.
    ask.whyNoFrame = onlyTells([](const Tell& tell) { tell({"not asked: frames came"}); });
    runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
    EXPECT_TRUE(releasedWhenAsked);
    EXPECT_EQ(askedFor, cv::Size(64, 48));
    EXPECT_EQ(out.str(), opened + headless + notReadable);
    // The scripted camera tells no rate of its own: the rate read stands for it.
    EXPECT_THAT(
        err.str(),
        testing::MatchesRegex(
            "webcam-check: the camera stopped after 30 frames: read 31 failed " AFTER READ_LINE(
                "30 frames") "webcam-check: the camera offers YUYV \\(YUYV "
                             "4:2:2\\): 64x48 to 128x96, up to 5 fps at "
                             "128x96, 30 fps at 64x48\n"));
}

// Whatever the tool asks and reads once the device is let go comes after the verdict, and the
// invitation to leave after all of it.
TEST(TrialVerdict, ComesBeforeTheQuestionsAfterTheTrialAndTheInvitationAfterThem) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The three scripts take the trial through its different endings: all frames read, a stop
    // after 30 frames, and no frame at all. They lead to different questions, and the order of the
    // output must hold for each.
    const struct {
        std::function<Read(int)> script;
        std::string verdict;
    } cases[] = {{[](int) { return Read::Frame; }, compatible},
                 {failingAt(31, Read::Empty), notReadable},
                 {failingAt(1, Read::Empty), notReadable}};
    for (const auto& c : cases) {
        auto camera = std::make_shared<ScriptedCamera>(c.script);
        std::ostringstream out;
        std::ostringstream err;
        // Keeps the verdict without the invitation. For the good verdict this leaves the single
        // line "Your webcam is compatible with OpenCV."
        const std::string verdictOnly = c.verdict.substr(0, c.verdict.find("Press Enter"));
        const std::string before = opened + headless + verdictOnly;
        std::vector<std::string> outputWhenAsked;
        // Stores a copy of the output as it stands while a question is being answered, so each
        // question leaves its own snapshot.
        const auto record = [&] { outputWhenAsked.push_back(out.str()); };
        CameraQuestions ask;
        ask.whyNoFrame = onlyTells([&](const Tell&) { record(); });
        ask.whyStopped = [&](int) {
            record();
            return Findings{};
        };
        ask.offers = [&](cv::Size) {
            record();
            return std::vector<FormatOffer>{};
        };
        ask.readAgain = [&](const TrialRead&, const Tell& tell) -> std::optional<DefaultRead> {
            record();
            // Tells a finding yet returns no read, so a remark is made at this point without
            // disturbing standard output.
            tell(Finding{"trial.device-held"});
            return std::nullopt;
        };
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        // Without this minimum the loop below would pass on an empty list and prove nothing.
        EXPECT_GE(outputWhenAsked.size(), 2u);
        for (const std::string& output : outputWhenAsked) EXPECT_EQ(output, before);
        EXPECT_EQ(out.str(), before + "Press Enter to exit.\n");
    }
}

// A camera that stopped for a reason known (gone, its feed stopped) is not read again.
TEST(TrialWhy, AStopExplainedLeavesNothingToReadAgain) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // With read 28 failing, 27 frames came. In the first round whyStopped returns a finding and in
    // the second none, and failureExplained must follow that.
    for (const bool explained : {true, false}) {
        auto camera = std::make_shared<ScriptedCamera>(failingAt(28, Read::GrabFails));
        std::ostringstream out;
        std::ostringstream err;
        // The optional tells a question never put from one put with false, so the test can insist
        // first that readAgain was asked at all.
        std::optional<bool> toldExplained;
        CameraQuestions ask;
        ask.whyStopped = [&](int frames) {
            Finding gone{"trial.unplugged"};
            // The sentence is built from these facts; the count passed in as frames becomes the
            // "27 frames" looked for below.
            gone.facts["node"] = "/dev/video0";
            gone.facts["frames"] = frames;
            return explained ? Findings{gone} : Findings{};
        };
        ask.readAgain = [&](const TrialRead& trial, const Tell&) -> std::optional<DefaultRead> {
            toldExplained = trial.failureExplained;
            return std::nullopt;
        };
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        ASSERT_TRUE(toldExplained);
        EXPECT_EQ(*toldExplained, explained);
        // The sentence must be there when the stop was explained and absent when it was not, so
        // both rounds are covered by one comparison.
        EXPECT_EQ(err.str().find("went away after 27 frames") != std::string::npos, explained);
    }
}

// A stream refused USB bandwidth is told, and the modes that may ask less are still read.
TEST(TrialWhy, AStreamRefusedBandwidthLeavesModesToRead) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Both reasons are told in the same way, but they differ in what follows: refused bandwidth
    // must leave failureExplained false, a camera in use must set it true.
    for (const char* id : {"open.usb-bandwidth", "open.in-use"}) {
        SCOPED_TRACE(id);
        auto camera = std::make_shared<ScriptedCamera>(failingAt(1, Read::GrabFails));
        std::ostringstream out;
        std::ostringstream err;
        std::optional<bool> toldExplained;
        CameraQuestions ask;
        // The refusal is given beside its finding, as the platform's question gives it.
        ask.whyNoFrame = [&](const Tell& tell) -> std::optional<BandwidthRefused> {
            Finding why{id};
            // One set of facts serves both ids. The device name in it appears in either sentence,
            // which lets the last check of the loop be the same for both.
            why.facts = Facts::parse(R"({"node": "/dev/video2", "holders": [], "usbDevice": "2-1",
                "bus": 2, "streaming": [], "reservedBytes": 0, "periodicBytes": 6000,
                "controllers": []})");
            tell(why);
            // The returned value is what sets the two apart. The finding alone counts as an
            // explanation; a BandwidthRefused beside it tells the trial that other modes may still
            // be worth reading.
            if (std::string(id) != "open.usb-bandwidth") return std::nullopt;
            return BandwidthRefused{why.facts["controllers"]};
        };
        ask.readAgain = [&](const TrialRead& trial, const Tell&) -> std::optional<DefaultRead> {
            toldExplained = trial.failureExplained;
            return std::nullopt;
        };
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        ASSERT_TRUE(toldExplained);
        EXPECT_EQ(*toldExplained, std::string(id) != "open.usb-bandwidth");
        EXPECT_THAT(err.str(), testing::HasSubstr("/dev/video2"));
    }
}

TEST(TrialWhy, ACameraThatDeliversNothingIsExplainedOnceReleased) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const bool releases : {true, false}) {
        auto camera = std::make_shared<ScriptedCamera>(failingAt(1, Read::Empty));
        // The second round makes the release throw, so the camera counts as still held and must
        // not be tried again.
        camera->throwOnRelease = !releases;
        std::ostringstream out;
        std::ostringstream err;
        bool releasedWhenAsked = false;
        bool asked = false;
        CameraQuestions ask;
        ask.whyNoFrame = onlyTells([&](const Tell& tell) {
            asked = true;
            releasedWhenAsked = camera->released;
            // Two findings are told one after the other, and the pattern below expects them in
            // that same order, each on its own line with the error's text as its sentence.
            Finding pipeline{"trial.library-error"};
            pipeline.facts["error"] = "the pipeline is not set up";
            tell(pipeline);
            Finding read{"trial.library-error"};
            read.facts["error"] = "and how to read it";
            tell(read);
        });
        // An empty list of offers must add no remark; the pattern below has no room for one.
        ask.offers = [](cv::Size) { return std::vector<FormatOffer>{}; };
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        // The verdict is the same whether or not the release worked.
        EXPECT_EQ(out.str(), opened + headless + notReadable);
        if (releases) {
            EXPECT_TRUE(releasedWhenAsked);
            EXPECT_THAT(err.str(),
                        testing::MatchesRegex(
                            "webcam-check: no frame came from the camera: the first "
                            "read failed " AFTER "webcam-check: the pipeline is not set up\n"
                            "webcam-check: and how to read it\n"));
        } else {
            EXPECT_FALSE(asked) << "a camera its driver still holds is not tried again";
        }
    }
}

TEST(TrialOffers, ACameraItsDriverStillHoldsIsNotAskedAgain) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // The trial itself goes well and only the release fails. That must keep the offers from being
    // asked while the good verdict stands.
    camera->throwOnRelease = true;
    std::ostringstream out;
    std::ostringstream err;
    bool asked = false;
    CameraQuestions ask;
    ask.offers = [&](cv::Size) {
        asked = true;
        return std::vector<FormatOffer>{};
    };
    runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
    EXPECT_FALSE(asked);
    EXPECT_EQ(out.str(), opened + headless + compatible);
}

TEST(TrialTiming, TheDriversTimestampsTellHowOldTheFramesAre) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // Frames made a millisecond apart, a second before the trial reads them; the camera was
    // set to a rate any loop keeps up with.
    const double madeMs = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count() -
                          1000;
    // Frame n is stamped n ms after the start, which is where the period of 1 ms checked below
    // comes from.
    camera->timestamp = [madeMs](int n) { return madeMs + n; };
    camera->fps = 1;
    std::ostringstream out;
    std::ostringstream err;
    const TrialOutcome outcome =
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err);
    EXPECT_EQ(out.str(), opened + headless + compatible);
    // The pattern takes ages from 900 to 1999 ms. Frame 30, handed over 10 ms after the start was
    // computed, is 1000 + 10 - 30 = 980 ms old; a slow machine makes the ages larger, and the
    // upper range leaves room for that.
    EXPECT_THAT(err.str(),
                testing::MatchesRegex(READ_LINE(
                    "60 frames") "webcam-check: frames were (9[0-9]{2}|1[0-9]{3}) ms old when "
                                 "retrieve handed them over .*\n"));
    // The first finding is the line about the frames read and the second the age, so the size is
    // checked before the second is used.
    ASSERT_EQ(outcome.findings.size(), 2u);
    EXPECT_EQ(outcome.findings[1].id, "timing.age");
    EXPECT_EQ(outcome.findings[1].facts["periodMs"], 1.0);
}

// Frames judged to stand queued give the age the cure of one buffer is read against; frames
// whose age the driver does not tell give none, and that cure is not read.
TEST(TrialTiming, FramesThatStoodQueuedAreReadAgainWithOneBufferAtTheirAge) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const bool timestamped : {true, false}) {
        SCOPED_TRACE(timestamped ? "timestamped a second ago" : "no timestamps");
        auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
        const double madeMs = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count() -
                              1000;
        // A stamp of -1 means that the driver tells no time for the frame.
        camera->timestamp = [madeMs, timestamped](int n) { return timestamped ? madeMs + n : -1; };
        camera->fps = 1;
        std::optional<double> askedAgeMs;
        CameraQuestions ask;
        // The third parameter is the age found in the trial, against which a read with one buffer
        // would be compared.
        ask.bufferOne = [&](const std::optional<CameraMode>&, const TakenFormat&, double trialAgeMs,
                            double, const Tell&) -> std::optional<Finding> {
            askedAgeMs = trialAgeMs;
            return std::nullopt;
        };
        std::ostringstream out;
        std::ostringstream err;
        const TrialOutcome outcome =
            runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        // Without timestamps there is no age to compare with, so the question must not be put at
        // all.
        ASSERT_EQ(askedAgeMs.has_value(), timestamped);
        if (!timestamped) {
            // Here -1 stands for no age known, not for an age.
            EXPECT_EQ(outcome.queuedAgeMs, -1);
            continue;
        }
        EXPECT_GT(outcome.queuedAgeMs, 0);
        // The age handed on is the median of the trial's frames, and the outcome and the question
        // must carry the very same number.
        EXPECT_EQ(outcome.queuedAgeMs, outcome.timing.medianAgeMs);
        EXPECT_EQ(*askedAgeMs, outcome.queuedAgeMs);
    }
}

TEST(TrialTiming, WithoutAWindowNoTimeGoesToShowing) {
    // Asking the driver's time of a frame is slow here, as a busy machine can make any step;
    // with nothing shown, the slow loop must not be put down to the preview.
    auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
    // Each call sleeps 3 ms, while the rate of 1000 fps set below allows 1 ms for a frame. The
    // loop therefore falls behind and a pace finding is certain to come. The -1 returned keeps an
    // age finding from joining it.
    camera->timestamp = [](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return -1.0;
    };
    camera->fps = 1000;
    std::ostringstream out;
    std::ostringstream err;
    const TrialOutcome outcome =
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err);
    EXPECT_EQ(out.str(), opened + headless + compatible);
    ASSERT_EQ(outcome.findings.size(), 2u);
    ASSERT_EQ(outcome.findings[1].id, "timing.pace");
    // Exactly zero is expected, not merely little: with no window nothing may be booked as time
    // spent showing.
    EXPECT_EQ(outcome.findings[1].facts["showMs"], 0.0);
    EXPECT_NE(outcome.findings[1].facts["cause"], "preview");
}

TEST(TrialDecoder, ComplaintsAboutDamagedFramesAreCountedNotShown) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Every other frame's decoding complains, as libjpeg does, straight to standard error.
    auto camera = std::make_shared<ScriptedCamera>([](int n) {
        // The odd reads from 1 to 59 complain, which makes 30 of the 60 frames. Writing through
        // stderr goes past the trial's own err stream, so the trial has to catch the text at the
        // process's standard error.
        if (n % 2 == 1) std::fputs("Corrupt JPEG data: premature end of data segment\n", stderr);
        // Read 7 complains about its JPEG data as well. The trial must hold back that line and
        // still let this one through.
        if (n == 7) std::fputs("a library's own warning\n", stderr);
        return Read::Frame;
    });
    std::ostringstream out;
    std::ostringstream err;
    // The capture starts before the trial, so it receives whatever the trial lets pass to the real
    // standard error. The count of complaints goes to err instead and is checked apart from it.
    testing::internal::CaptureStderr();
    runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a library's own warning\n");
    EXPECT_EQ(out.str(), opened + headless + compatible);
    EXPECT_THAT(err.str(), testing::MatchesRegex(READ_LINE(
                               "60 frames") "webcam-check: 30 of the 60 frames read arrived "
                                            "damaged: the JPEG decoder complained 30 times, once "
                                            "with \"Corrupt JPEG data: premature end of data "
                                            "segment\"; .*\n"));
}

TEST(TrialVirtualCamera, ItsStillPictureAndItsStoppedFeedAreSaidAsItsProgramsDoing) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto camera = std::make_shared<ScriptedCamera>(failingAt(31, Read::Empty));
    // The unchanging picture brings up the remark about a still picture, which must be worded for
    // a virtual camera because the question below gives a name for one.
    camera->picture = usableFrame();  // the same picture every time
    int stoppedAfter = 0;
    CameraQuestions ask;
    ask.virtualCamera = [] { return std::optional<std::string>("OBS Virtual Camera"); };
    // Returns no finding but notes the count it was given: with read 31 failing it must be 30.
    ask.whyStopped = [&](int frames) {
        stoppedAfter = frames;
        return Findings{};
    };
    // Must stay unasked since frames came; the last check looks for this text among the remarks.
    ask.whyNoFrame = onlyTells([](const Tell& tell) { tell({"not asked: frames came"}); });
    std::ostringstream out;
    std::ostringstream err;
    runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
    EXPECT_EQ(stoppedAfter, 30);
    EXPECT_THAT(err.str(), testing::HasSubstr("; this is the still picture of the virtual camera "
                                              "\"OBS Virtual Camera\": the program feeding it "
                                              "writes the same picture (a paused or frozen "
                                              "source)\n"));
    EXPECT_THAT(err.str(), testing::Not(testing::HasSubstr("not asked")));
}

TEST(FramesRead, SaysHowManyOfWhatSizeHowFastAndThroughWhat) {
    // The rate is frames divided by seconds, to one decimal: 60 / 2.41 is 24.896, shown as 24.9.
    // Seconds always get two decimals, and one frame takes the singular, as the second check shows
    // with 1 / 0.5 = 2.0.
    EXPECT_EQ(sentenceOf(framesReadFinding(60, {640, 480}, 2.41, "V4L2")),
              "read 60 frames of 640x480 in 2.41 s (24.9 fps) through V4L2");
    EXPECT_EQ(sentenceOf(framesReadFinding(1, {1920, 1080}, 0.5, "DSHOW")),
              "read 1 frame of 1920x1080 in 0.50 s (2.0 fps) through DSHOW");
}

TEST(TrialOnNoCamera, ANumberWithoutADeviceIsNotOpened) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // This goes through the entry that takes a camera number, on a number assumed to have no
    // device. The real streams are passed, so OpenCV's own messages may be captured along with the
    // remark; that is why standard error is searched for a part and not matched whole.
    runCaptureTrial(99, TrialOptions{}, std::cout, std::cerr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Device could not be opened. Press Enter to exit.\n");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("webcam-check: /dev/video99 is gone: "));
}

// A mode and the exact list of property settings that asking for it must cause, as pairs of
// property and value in order.
struct ModeOrderCase {
    const char* name;
    CameraMode mode;
    std::vector<std::pair<int, double>> sets;
};

// The last member of a mode says whether its format differs from the one already taken and so has
// to be set. The code of a format is an integer kept as a double, as cv::VideoCapture::set takes
// it. A rate of 0 means none is known, and no rate is then set.
const ModeOrderCase modeOrderCases[] = {
    {"AnotherFormatFirstThenTheSizeThenTheRate",
     {{1920, 1080}, "MJPG", 30, true},
     {{cv::CAP_PROP_FOURCC, cv::VideoWriter::fourcc('M', 'J', 'P', 'G')},
      {cv::CAP_PROP_FRAME_WIDTH, 1920},
      {cv::CAP_PROP_FRAME_HEIGHT, 1080},
      {cv::CAP_PROP_FPS, 30}}},
    {"TheFormatTakenIsNotAskedForAgain",
     {{3840, 2160}, "YUYV", 2, false},
     {{cv::CAP_PROP_FRAME_WIDTH, 3840}, {cv::CAP_PROP_FRAME_HEIGHT, 2160}, {cv::CAP_PROP_FPS, 2}}},
    {"NoRateToldNoneAsked",
     {{1280, 800}, "GREY", 0, false},
     {{cv::CAP_PROP_FRAME_WIDTH, 1280}, {cv::CAP_PROP_FRAME_HEIGHT, 800}}},
};

void PrintTo(const ModeOrderCase& c, std::ostream* os) { *os << c.name; }

class ModeOnV4l2 : public testing::TestWithParam<ModeOrderCase> {};

// V4L2 restarts the stream for the format and for the size; the rate is asked at the size set.
TEST_P(ModeOnV4l2, PropertiesAreSetInTheOrderTheBackEndTakesThem) {
    // No frame is read here; the camera serves to record the calls to set.
    ScriptedCamera camera([](int) { return Read::Frame; });
    askForMode(camera, GetParam().mode);
    // Comparing the vectors checks order, values and length together, so an extra setting fails
    // the test just as a misplaced one does.
    EXPECT_EQ(camera.sets, GetParam().sets);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeOnV4l2, testing::ValuesIn(modeOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(TrialMode, TheModeAskedIsSetBeforeTheFirstReadAndItsCodeToldWhenTaken) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::pair<int, double>> setBeforeFirstRead;
    // Declared before it is assigned because the script refers to it. Captured by reference, it is
    // filled in by the time a read happens, and the camera holds no shared pointer to itself that
    // would keep it alive.
    std::shared_ptr<ScriptedCamera> camera;
    camera = std::make_shared<ScriptedCamera>([&](int n) {
        // The copy is taken during read 1, so a property set later would be absent from it and
        // fail the comparison.
        if (n == 1) setBeforeFirstRead = camera->sets;
        return Read::Frame;
    });
    // Lets the size asked for take effect, so that the width read back is 1280 and, with the rate
    // of 30 set below, the whole mode counts as taken.
    camera->takesSize = true;
    camera->fps = 30;
    TrialOptions options{Preview::NoDisplay};
    options.mode = CameraMode{{1280, 720}, "MJPG", 30, true};
    CameraQuestions ask;
    // Uses the real code writer with camera number 3, the number looked for in the code among the
    // remarks.
    ask.modeCode = [](const CameraMode& mode, const std::string& backend) {
        return modeCode(3, backend, mode, modePropertyNames());
    };
    std::ostringstream out;
    std::ostringstream err;
    const TrialOutcome outcome = runCaptureTrialOn(camera, options, out, err, ask);
    std::vector<int> order;
    for (const auto& set : setBeforeFirstRead) order.push_back(set.first);
    // Only the order of the properties is compared here; their values are covered by the mode
    // cases above.
    EXPECT_EQ(order, modePropertyOrder());
    EXPECT_EQ(camera->setting(cv::CAP_PROP_FRAME_WIDTH), 1280);
    // Checked on its own because the optional is dereferenced next; it holds a value when a mode
    // was asked for.
    ASSERT_TRUE(outcome.modeTaken);
    EXPECT_TRUE(*outcome.modeTaken) << err.str();
    EXPECT_EQ(out.str(), opened + headless + compatible);
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: the camera took the mode asked, "
                                              "1280x720 in MJPG at 30 fps"));
    EXPECT_THAT(err.str(), testing::HasSubstr("cv::VideoCapture camera(3, cv::CAP_V4L2); "
                                              "camera.set(cv::CAP_PROP_FOURCC, "));
    camera.reset();
}

}  // namespace

namespace {

// A run that gives the verdict and its reason only asks why a camera failed, reads nothing
// after the verdict, and asks the Pythons only when one was named.
TEST(TrialVerdictOnly, AsksWhyButReadsNothingAfterTheVerdict) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const std::string python : {"", "/opt/venv/bin/python"}) {
        // Each question that must be watched adds its name here, so the list shows both which were
        // put and in what order.
        std::vector<std::string> asked;
        CameraQuestions ask;
        ask.whyStopped = [&](int) {
            asked.push_back("why");
            return Findings{};
        };
        ask.readAgain = [&](const TrialRead&, const Tell&) -> std::optional<DefaultRead> {
            asked.push_back("read again");
            return std::nullopt;
        };
        ask.settingsSummary = [&] {
            asked.push_back("settings");
            return Findings{};
        };
        ask.bufferOne = [&](const std::optional<CameraMode>&, const TakenFormat&, double, double,
                            const Tell&) -> std::optional<Finding> {
            asked.push_back("buffer one");
            return std::nullopt;
        };
        ask.userPython = [&](TrialOutcome, const std::optional<CameraMode>&, const std::string&,
                             const Tell&) { asked.push_back("pythons"); };
        // Not entered in the list: a verdict-only run may ask the kind, and the answer must appear
        // in the remarks.
        ask.kind = [] { return CameraKind::Infrared; };
        ask.ownValues = [&](const std::optional<CameraMode>&, CameraKind,
                            const std::vector<FormatOffer>&, const Tell&) {
            asked.push_back("own values");
            return cv::Mat();
        };
        TrialOptions options{Preview::NoDisplay, false};
        options.verdictOnly = true;
        options.python = python;
        auto camera = std::make_shared<ScriptedCamera>(failingAt(31, Read::Empty));
        std::ostringstream out;
        std::ostringstream err;
        // The full set of questions is passed through verdictQuestions first, which has to drop
        // those that read after the verdict. The 3 is the camera number that appears in the remark
        // checked below.
        runCaptureTrialOn(camera, options, out, err, verdictQuestions(ask, options, 3));
        EXPECT_THAT(err.str(),
                    testing::HasSubstr("webcam-check: camera 3 is an infrared camera: "));
        const std::vector<std::string> expected = python.empty()
                                                      ? std::vector<std::string>{"why"}
                                                      : std::vector<std::string>{"why", "pythons"};
        // The exact list is compared, so a question that should have been dropped, such as reading
        // again or the settings, fails the test by its name.
        EXPECT_EQ(asked, expected) << python;
    }
}

}  // namespace

namespace {

// What OpenCV's default back end read after the trial is the outcome's: the back end a program
// reads through where it is not the trial's, and what the Pythons are told the tool read.
TEST(TrialAfterwards, TheOutcomeCarriesWhatTheDefaultBackEndRead) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Taken from the platform at run time, so the case of the trial's own back end holds whichever
    // one the platform uses.
    const std::string trialBackend = backendNameOf(cameraApi());
    const struct {
        const char* name;
        std::optional<DefaultRead> read;
        // Filled when the default back end differs from the trial's. It stays empty when both are
        // the same or when nothing was read.
        std::string programBackend;
    } cases[] = {
        {"AnotherBackEnd", DefaultRead{"GSTREAMER", 30, {640, 480}, 29.5}, "GSTREAMER"},
        {"TheTrialsOwn", DefaultRead{trialBackend, 30, {640, 480}, 29.5}, ""},
        {"NotRead", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = std::make_shared<ScriptedCamera>([](int) { return Read::Frame; });
        std::optional<DefaultRead> pythonsGot;
        CameraQuestions ask;
        ask.readAgain = [&](const TrialRead&, const Tell&) { return c.read; };
        // Keeps the read as it stood in the outcome handed to the Pythons, which shows that it was
        // filled in before they were asked.
        ask.userPython = [&](TrialOutcome outcome, const std::optional<CameraMode>&,
                             const std::string&, const Tell&) { pythonsGot = outcome.defaultRead; };
        std::ostringstream out;
        std::ostringstream err;
        const TrialOutcome outcome =
            runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, out, err, ask);
        EXPECT_EQ(outcome.programBackend, c.programBackend);
        ASSERT_EQ(outcome.defaultRead.has_value(), c.read.has_value());
        ASSERT_EQ(pythonsGot.has_value(), c.read.has_value());
        // With no read there is nothing further to compare, and the lines below would dereference
        // empty optionals.
        if (!c.read) continue;
        EXPECT_EQ(outcome.defaultRead->backend, c.read->backend);
        EXPECT_EQ(outcome.defaultRead->size, cv::Size(640, 480));
        EXPECT_EQ(pythonsGot->frames, 30);
        EXPECT_EQ(pythonsGot->fps, 29.5);
    }
}

}  // namespace
