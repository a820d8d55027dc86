// The long read on a camera faked on a clock of the test's: stalls, absences, slow and old
// stretches, each found with its moment and told as it ends, and what the tool makes of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/longRead/longRead.h"
#include "diagnosis/longRead.h"
#include "diagnosis/words/longReadSentences.h"
#include "diagnosis/words/sentences.h"

namespace {

using Span = std::pair<double, double>;

// What the camera does, on the test's clock (seconds).
struct Timeline {
    double fps = 30;
    double waitLimit = 10;     // how long the back end waits for a frame before a read fails
    std::vector<Span> stalls;  // no frame comes
    std::vector<Span> away;    // unplugged: reads fail at once, it cannot be opened or found
    std::optional<Span> slow;  // frames come at `slowFps`
    double slowFps = 10;
    int backAs = 0;  // its number once it came back
    std::function<double(double)> ageMs = [](double) { return 40.0; };
    bool warns = false;  // writes OpenCV's warning when a wait runs out
    // Called while a read waits through a stall, with the clock and the stall: a test may move
    // the clock into it and hold the read there.
    std::function<void(double& clock, const Span& stall)> inStall;
    bool cutShort = false;  // a signal ended the wait under way: the read fails at once
    // Called with the clock as each frame comes: a test may hold the read there.
    std::function<void(double clock)> onFrame;
};

bool inside(const std::vector<Span>& spans, double t) {
    return std::any_of(spans.begin(), spans.end(),
                       [t](const Span& span) { return t >= span.first && t < span.second; });
}

// A camera whose every read moves the clock on as the real one would make the program wait.
class ClockCamera : public cv::VideoCapture {
public:
    ClockCamera(double& clock, const Timeline& timeline, bool opens)
        : clock_(clock), timeline_(timeline), open_(opens) {}

    bool isOpened() const override { return open_; }

    bool grab() override {
        if (!open_ || inside(timeline_.away, clock_)) {
            clock_ += 0.001;  // the driver answers ENODEV at once
            return false;
        }
        const bool slow =
            timeline_.slow && clock_ >= timeline_.slow->first && clock_ < timeline_.slow->second;
        double next = clock_ + 1 / (slow ? timeline_.slowFps : timeline_.fps);
        for (const Span& stall : timeline_.stalls) {
            if (next >= stall.first && next < stall.second) {
                if (timeline_.inStall) timeline_.inStall(clock_, stall);
                if (timeline_.cutShort) return false;
                next = stall.second;
            }
        }
        for (const Span& gone : timeline_.away) {
            if (gone.first > clock_ && gone.first <= next) {
                clock_ = gone.first;
                return false;
            }
        }
        if (next - clock_ > timeline_.waitLimit) {
            clock_ += timeline_.waitLimit;
            if (timeline_.warns) {
                std::fputs(
                    "[ WARN:0@1.000] global cap_v4l.cpp (1013) tryIoctl "
                    "VIDEOIO(V4L2:/dev/video0): select() timeout.\n",
                    stderr);
                std::fflush(stderr);
            }
            return false;
        }
        clock_ = next;
        timestamp_ = clock_ * 1000 - timeline_.ageMs(clock_);
        if (timeline_.onFrame) timeline_.onFrame(clock_);
        return true;
    }

    bool retrieve(cv::OutputArray image, int = 0) override {
        cv::Mat(4, 4, CV_8UC3, cv::Scalar(10, 20, 30)).copyTo(image);
        return true;
    }

    double get(int property) const override {
        return property == cv::CAP_PROP_POS_MSEC ? timestamp_ : 0;
    }

    bool set(int, double) override { return true; }
    void release() override { open_ = false; }

private:
    double& clock_;
    const Timeline& timeline_;
    bool open_;
    double timestamp_ = 0;
};

// The long read of camera 0, 30 fps in its trial, on `timeline`, for `seconds`.
struct ClockRun {
    double clock = 0;
    Timeline timeline;
    std::optional<double> stopAt;
    std::vector<std::string> told;  // the lines the watch made, in order
    Findings toldFindings;          // what they were made from
    int progressAsked = 0;
    std::function<void(const std::vector<LongReadProgress>&)> onProgress;
    std::vector<std::string> kernel;
    std::function<void()> onInterrupt;          // what a signal sent on to the reader does
    std::function<void(double clock)> onPause;  // as the reader pauses between tries
    double trialFps = 30;                       // what the trial measured
    double setFps = 0;                          // the rate the camera was set to; 0: not told

    LongReadRecord read(double seconds) {
        LongReadWorld world;
        world.open = [this](int index) {
            const bool there = !inside(timeline.away, clock) &&
                               index == (clock > 0 && !timeline.away.empty() ? timeline.backAs : 0);
            return std::make_shared<ClockCamera>(clock, timeline, there);
        };
        world.identify = [](int) { return std::string("usb-1|camera"); };
        world.whereNow = [this](const std::string&) -> std::optional<int> {
            if (inside(timeline.away, clock)) return std::nullopt;
            return timeline.away.empty() ? 0 : timeline.backAs;
        };
        world.now = [this] { return clock; };
        world.pause = [this](double pause) {
            clock += pause;
            if (onPause) onPause(clock);
        };
        world.stopAsked = [this] { return stopAt && clock >= *stopAt; };
        world.memoryKb = [] { return std::optional<long long>(50000); };
        if (onInterrupt) world.interrupt = [this](std::thread&) { onInterrupt(); };
        LongReadWatch watch;
        watch.line = [this](std::size_t, const Finding& finding) {
            told.push_back(finding.id);
            toldFindings.push_back(finding);
            return std::string();
        };
        watch.progress = [this](const std::vector<LongReadProgress>& progress, std::optional<int>) {
            ++progressAsked;
            if (onProgress) onProgress(progress);
            return std::string();
        };
        watch.kernelLines = [this](std::size_t, double, double) { return kernel; };
        LongReadCamera camera;
        camera.deviceIndex = 0;
        camera.backend = "V4L2";
        camera.trialFps = trialFps;
        camera.trialAgeMs = 40;
        camera.setFps = setFps;
        LongReadLimits limits;
        limits.seconds = seconds;
        return runLongRead({camera}, limits, world, watch).at(0);
    }
};

std::vector<std::string> idsOf(const Findings& findings) {
    std::vector<std::string> ids;
    for (const Finding& finding : findings) ids.push_back(finding.id);
    return ids;
}

TEST(LongRead, ASteadyCameraMeetsNothingAndEveryStretchIsCounted) {
    ClockRun run;
    const LongReadRecord record = run.read(60);
    EXPECT_TRUE(record.events.empty());
    EXPECT_NEAR(static_cast<double>(record.frames), 1800, 2);
    ASSERT_EQ(record.intervals.size(), 6u);
    for (const RateInterval& interval : record.intervals) {
        EXPECT_NEAR(static_cast<double>(interval.frames), 300, 2);
        EXPECT_NEAR(interval.medianAgeMs, 40, 1);
    }
    EXPECT_FALSE(record.stopped);
    // Every frame counted is in a stretch, the one a read that ended past the end gave too.
    long long inStretches = 0;
    for (const RateInterval& interval : record.intervals) inStretches += interval.frames;
    EXPECT_EQ(inStretches, record.frames);
    EXPECT_EQ(idsOf(judgeLongRead(record, {}, std::nullopt)),
              (std::vector<std::string>{"long.summary", "long.quiet"}));
    const Facts summary = longReadSummary(record);
    EXPECT_NEAR(summary["fpsPerMinute"]["median"].get<double>(), 30, 0.1);
    EXPECT_DOUBLE_EQ(summary["deliveringShare"].get<double>(), 1.0);
    EXPECT_GT(run.progressAsked, 0);
}

struct EventCase {
    const char* name;
    std::function<void(Timeline&)> setUp;
    double seconds;
    const char* id;
    double at;
    double length;
    std::function<void(const Facts&)> check;
    std::vector<std::string> judged;  // what comes after the summary
};

const EventCase eventCases[] = {
    {"AShortStallEndsByItself",
     [](Timeline& t) {
         t.stalls = {{20, 23}};
     },
     60,
     "long.stall",
     20,
     3,
     [](const Facts& f) {
         EXPECT_EQ(f["ended"], "frames-back");
         EXPECT_EQ(f["failedReads"], 0);
     },
     {}},
    {"AStallPastTheWaitIsReadOnFromTheSameCapture",
     [](Timeline& t) {
         t.stalls = {{20, 35}};
     },
     60,
     "long.stall",
     20,
     15,
     [](const Facts& f) {
         EXPECT_EQ(f["ended"], "retried");
         EXPECT_EQ(f["failedReads"], 1);
         EXPECT_NEAR(f["longestWaitSeconds"].get<double>(), 10, 0.05);
     },
     {"long.wait-bound", "long.code-retry"}},
    {"AStallPastTwoWaitsIsReopened",
     [](Timeline& t) {
         t.stalls = {{20, 45}};
     },
     60,
     "long.stall",
     20,
     25,
     [](const Facts& f) {
         EXPECT_EQ(f["ended"], "reopened");
         EXPECT_EQ(f["failedReads"], 2);
     },
     {"long.wait-bound", "long.code-reopen"}},
    {"ACameraUnpluggedComesBackUnderAnotherNumber",
     [](Timeline& t) {
         t.away = {{20, 24}};
         t.backAs = 2;
     },
     60,
     "long.gone",
     20,
     4,
     [](const Facts& f) {
         EXPECT_EQ(f["back"], true);
         EXPECT_EQ(f["backAs"], 2);
     },
     {"long.code-reopen", "long.find-again"}},
    {"ACameraThatDoesNotComeBackEndsItsReadAfterTheBound",
     [](Timeline& t) {
         t.away = {{20, 1000}};
     },
     300,
     "long.lost",
     20,
     60,
     [](const Facts& f) { EXPECT_EQ(f["gone"], true); },
     {}},
    {"ASlowStretchIsTimedAndItsRateGiven",
     [](Timeline& t) {
         t.slow = Span{10, 30};
     },
     60,
     "long.slow",
     10,
     20,
     [](const Facts& f) { EXPECT_NEAR(f["fps"].get<double>(), 10, 1.5); },
     {}},
    {"FramesThatComeOldAreAStretch",
     [](Timeline& t) { t.ageMs = [](double at) { return at >= 20 && at < 40 ? 600.0 : 40.0; }; },
     60,
     "long.aged",
     20,
     20,
     [](const Facts& f) { EXPECT_NEAR(f["ageMs"].get<double>(), 600, 1); },
     {}},
};

class LongReadEvents : public testing::TestWithParam<EventCase> {};

TEST_P(LongReadEvents, AreFoundWithTheirMomentsAndToldAsTheyEnd) {
    const EventCase& c = GetParam();
    ClockRun run;
    c.setUp(run.timeline);
    run.kernel = {"usb 1-1: USB disconnect, device number 2"};
    const LongReadRecord record = run.read(c.seconds);
    ASSERT_EQ(record.events.size(), 1u) << idsOf(record.events).front();
    const Finding& event = record.events.front();
    EXPECT_EQ(event.id, c.id);
    // Moments to within the pauses between tries to open the camera again.
    EXPECT_NEAR(event.facts["at"].get<double>(), c.at, 0.6);
    EXPECT_NEAR(event.facts["seconds"].get<double>(), c.length, 0.6);
    c.check(event.facts);
    EXPECT_TRUE(eventful(record));
    // Told as it ended, with the kernel's lines of its time.
    EXPECT_NE(std::find(run.told.begin(), run.told.end(), c.id), run.told.end());
    std::vector<std::string> judged = idsOf(judgeLongRead(record, {}, std::nullopt));
    ASSERT_EQ(judged.front(), "long.summary");
    judged.erase(judged.begin());
    EXPECT_EQ(judged, c.judged);
    // Stalls and absences are time the camera did not deliver; slow or old frames still came.
    const bool away = std::string(c.id) != "long.slow" && std::string(c.id) != "long.aged";
    const double share = longReadSummary(record)["deliveringShare"].get<double>();
    EXPECT_NEAR(share, away ? 1 - c.length / record.seconds : 1.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongReadEvents, testing::ValuesIn(eventCases),
                         [](const testing::TestParamInfo<EventCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LongRead, AStopEndsItAtOnceWithWhatWasReadSoFar) {
    ClockRun run;
    run.stopAt = 12;
    const LongReadRecord record = run.read(60);
    EXPECT_TRUE(record.stopped);
    EXPECT_NEAR(record.seconds, 12, 0.1);
    EXPECT_TRUE(record.events.empty());
    EXPECT_NEAR(static_cast<double>(record.frames), 360, 2);
}

TEST(LongRead, AStopBeforeTheFirstFrameIsNeitherAStallNorQuiet) {
    ClockRun run;
    run.timeline.stalls = {{0, 100}};
    run.timeline.waitLimit = 200;
    run.stopAt = 3;  // comes while the first read waits, which then says nothing
    const LongReadRecord record = run.read(60);
    EXPECT_TRUE(record.stopped);
    EXPECT_EQ(record.frames, 0);
    EXPECT_TRUE(record.events.empty());
    EXPECT_DOUBLE_EQ(longReadSummary(record)["deliveringShare"].get<double>(), 0.0);
    EXPECT_EQ(idsOf(judgeLongRead(record, {}, std::nullopt)),
              std::vector<std::string>{"long.summary"});
}

// Ctrl+C 3.5 s into a stall, while the read waits for a frame: the wait is cut short at once,
// and the stall is told and counted as it stood.
TEST(LongRead, AStopDuringAStallEndsTheWaitAndTellsTheStall) {
    ClockRun run;
    run.timeline.stalls = {{20, 100}};
    run.stopAt = 23.5;
    std::mutex lock;
    std::condition_variable signalled;
    int interrupts = 0;
    run.timeline.inStall = [&](double& clock, const Span& stall) {
        clock = stall.first + 3.5;
        std::unique_lock<std::mutex> hold(lock);
        signalled.wait_for(hold, std::chrono::seconds(20), [&] { return interrupts > 0; });
        run.timeline.cutShort = interrupts > 0;
    };
    run.onInterrupt = [&] {
        const std::lock_guard<std::mutex> hold(lock);
        ++interrupts;
        signalled.notify_all();
    };
    const LongReadRecord record = run.read(300);
    EXPECT_GT(interrupts, 0);
    EXPECT_TRUE(record.stopped);
    EXPECT_NEAR(record.seconds, 23.5, 0.01);  // not at the end of OpenCV's wait
    ASSERT_EQ(idsOf(record.events), std::vector<std::string>{"long.stall"});
    EXPECT_NEAR(record.events[0].facts.value("seconds", 0.0), 3.5, 0.05);
    EXPECT_EQ(record.events[0].facts.value("ended", ""), "not-ended");
    EXPECT_TRUE(eventful(record));
    EXPECT_EQ(longReadSummary(record)["stalls"], 1);
}

TEST(LongRead, OpenCvsWarningsAndTheKernelsLinesGoWithTheEventTheyCameIn) {
    ClockRun run;
    run.timeline.stalls = {{20, 35}};
    run.timeline.warns = true;
    run.kernel = {"usb 1-1: reset high-speed USB device number 2 using xhci_hcd"};
    const LongReadRecord record = run.read(60);
    EXPECT_EQ(record.selectTimeouts, 1);
    ASSERT_EQ(record.events.size(), 1u);
    // The event kept in the record is the one told, with what was said meanwhile: the JSON and
    // the page say what standard error said.
    EXPECT_EQ(run.told, (std::vector<std::string>{"waiting", "long.stall"}));
    const Finding& told = record.events.front();
    EXPECT_EQ(told.facts.value("selectTimeouts", 0), 1);
    EXPECT_EQ(told.facts.value("kernel", Facts::array()), Facts(run.kernel));
    EXPECT_EQ(sentenceOf(told), sentenceOf(run.toldFindings.back()));
    EXPECT_THAT(
        sentenceOf(told),
        testing::AllOf(testing::HasSubstr("camera 0 stalled 20.0 s in: no frame for 15.0 s"),
                       testing::HasSubstr("OpenCV warned \"select() timeout\" once"),
                       testing::HasSubstr("\"usb 1-1: reset high-speed USB device")));
}

TEST(LongRead, AWarningGoesWithTheReadThatFailedNotWithAStretchToldBeforeIt) {
    ClockRun run;
    // Old frames for the first 10 s, told before the stall whose read timed out at 30 s.
    run.timeline.ageMs = [](double at) { return at < 10 ? 600.0 : 40.0; };
    run.timeline.stalls = {{20, 35}};
    run.timeline.warns = true;
    const LongReadRecord record = run.read(60);
    EXPECT_EQ(idsOf(record.events), (std::vector<std::string>{"long.aged", "long.stall"}));
    std::map<std::string, int> timeouts;
    for (const Finding& finding : run.toldFindings) {
        if (finding.id != "waiting")
            timeouts[finding.id] = finding.facts.value("selectTimeouts", -1);
    }
    EXPECT_EQ(timeouts, (std::map<std::string, int>{{"long.aged", 0}, {"long.stall", 1}}));
}

TEST(LongRead, TheProgressFollowsTheClockAndSaysACameraIsSilentWhileAReadWaits) {
    ClockRun run;
    run.timeline.stalls = {{20, 23}};
    std::mutex lock;
    std::condition_variable seen;
    std::optional<LongReadProgress> silent;
    // The read waits 2.7 s into the stall, and stays there until the progress was asked.
    run.timeline.inStall = [&](double& clock, const Span& stall) {
        clock = stall.first + 2.7;
        std::unique_lock<std::mutex> hold(lock);
        seen.wait_for(hold, std::chrono::seconds(10), [&] { return silent.has_value(); });
    };
    run.onProgress = [&](const std::vector<LongReadProgress>& progress) {
        const std::lock_guard<std::mutex> hold(lock);
        if (!silent && progress.at(0).silent) {
            silent = progress.at(0);
            seen.notify_all();
        }
    };
    run.read(30);
    ASSERT_TRUE(silent.has_value()) << "the progress never said the camera was silent";
    EXPECT_NEAR(silent->elapsedSeconds, 22.7, 0.1);  // the clock's, not the last read's
    EXPECT_NEAR(silent->sinceFrameSeconds, 2.7, 0.1);
    EXPECT_THAT(longReadSentences::progressLine({{{"device", 0},
                                                  {"elapsedSeconds", silent->elapsedSeconds},
                                                  {"totalSeconds", 30},
                                                  {"frames", silent->frames},
                                                  {"recentFps", silent->recentFps},
                                                  {"silent", true},
                                                  {"sinceFrameSeconds", silent->sinceFrameSeconds},
                                                  {"events", 0}}}),
                testing::Eq("long read 22.7 s of 30.0 s: " + std::to_string(silent->frames) +
                            " frames, no frame for 3 s, 1 event"));
}

// What the progress says a moment into trouble and after it: a camera gone is said gone at once,
// the stall or absence under way counts among the events, and the rate once frames came back is
// theirs, not one the gap drags down.
TEST(LongRead, TheProgressSaysTroubleAsItIsAndTheRateOnceItIsOver) {
    const struct {
        const char* name;
        std::function<void(Timeline&)> setUp;
        double holdAt;  // where the reader is held until the progress was seen there
        std::function<void(const LongReadProgress&)> check;
    } cases[] = {
        {"GoneAtOnce",
         [](Timeline& t) {
             t.away = {{20, 30}};
         },
         20.3,
         [](const LongReadProgress& p) {
             EXPECT_TRUE(p.gone);
             EXPECT_EQ(p.events, 0);
         }},
        {"TheRateAfterAStall",
         [](Timeline& t) {
             t.stalls = {{20, 23}};
         },
         24.0,
         [](const LongReadProgress& p) {
             EXPECT_FALSE(p.gone);
             EXPECT_FALSE(p.silent);
             EXPECT_NEAR(p.recentFps, 30, 1);
         }},
        {"TheRateOfTheFirstFrames", [](Timeline&) {}, 0.3,
         [](const LongReadProgress& p) { EXPECT_NEAR(p.recentFps, 30, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRun run;
        c.setUp(run.timeline);
        std::mutex lock;
        std::condition_variable seen;
        std::optional<LongReadProgress> shown;
        const auto hold = [&] {
            std::unique_lock<std::mutex> waiting(lock);
            seen.wait_for(waiting, std::chrono::seconds(10), [&] { return shown.has_value(); });
        };
        // Held at the first frame, or the first pause between tries to find it, from `holdAt` on.
        std::atomic<bool> held{false};
        const auto holdFrom = [&](double at) {
            if (held || at < c.holdAt) return;
            held = true;
            hold();
        };
        run.timeline.onFrame = holdFrom;
        run.onPause = holdFrom;
        run.onProgress = [&](const std::vector<LongReadProgress>& progress) {
            const std::lock_guard<std::mutex> waiting(lock);
            if (!shown && held && progress.at(0).elapsedSeconds >= c.holdAt) {
                shown = progress.at(0);
                seen.notify_all();
            }
        };
        run.read(40);
        ASSERT_TRUE(shown.has_value());
        c.check(*shown);
    }
}

// Gone 50 s into a read of 80: it is looked for the 30 s left, and said so, not for 60.
TEST(LongRead, ACameraGoneNearTheEndIsLookedForWhatIsLeft) {
    ClockRun run;
    run.timeline.away = {{50, 1000}};
    run.read(80);
    std::map<std::string, double> said;
    for (const Finding& finding : run.toldFindings) {
        if (finding.id == "long.went-away") said["went away"] = finding.facts["recoverySeconds"];
        if (finding.id == "waiting")
            said[finding.facts.value("step", "")] = finding.facts["seconds"];
    }
    EXPECT_NEAR(said["went away"], 30, 0.1);
    EXPECT_NEAR(said["long-recovery"], 30, 0.1);
}

// Silent for its last 40 s: the age of its frames is told at its last, not "at the end".
TEST(LongRead, TheLastFramesAgeOfACameraSilentAtTheEndIsSaidWhen) {
    ClockRun run;
    run.timeline.stalls = {{20, 1000}};
    run.timeline.waitLimit = 100;
    const LongReadRecord record = run.read(60);
    Finding summary{"long.summary"};
    summary.facts = longReadSummary(record);
    EXPECT_NEAR(summary.facts.value("silentAtEndSeconds", 0.0), 40, 0.1);
    EXPECT_THAT(sentenceOf(summary),
                testing::HasSubstr("40 ms at its last, 40.0 s before the end"));
}

// A camera set to 25 fps that drops 30 % of its frames throughout: its trial measured the
// lowered rate, and the long read still tells it fell behind, with the frames it lost.
TEST(LongRead, FramesLostAreCountedAgainstTheRateTheCameraWasSetTo) {
    ClockRun run;
    run.timeline.fps = 17.5;
    run.trialFps = 17.5;
    run.setFps = 25;
    const LongReadRecord record = run.read(90);
    ASSERT_EQ(idsOf(record.events), std::vector<std::string>{"long.slow"});
    EXPECT_NEAR(record.events[0].facts.value("seconds", 0.0), 90, 2);
    EXPECT_THAT(sentenceOf(record.events[0]),
                testing::HasSubstr("its frames came at 17.5 fps, below the 25.0 fps it was set "
                                   "to (its trial: 17.5 fps)"));
    const Facts summary = longReadSummary(record);
    EXPECT_NEAR(summary["lostFrames"].get<double>(), 90 * 7.5, 5);
    Finding told{"long.summary"};
    told.facts = summary;
    // The count as the summary has it: GoogleTest's regular expressions on Windows have no
    // classes, so the sentence is matched on the figure the summary carries.
    const long long lost = std::llround(summary["lostFrames"].get<double>());
    EXPECT_THAT(sentenceOf(told),
                testing::HasSubstr("set to 25.0 fps, " + std::to_string(lost) + " frames lost"));
    // Kept up with it: nothing lost, nothing told.
    run = ClockRun();
    run.setFps = 30;
    EXPECT_TRUE(run.read(30).events.empty());
}

// Back under another number: the reopen's lines open the number it came back under, as the
// tool did, and the old one is said to be held only by a program found holding it.
TEST(LongRead, ARenumberedCameraIsReopenedByItsNewNumberAndItsHolderNamedWhereFound) {
    ClockRun run;
    run.timeline.away = {{20, 24}};
    run.timeline.backAs = 2;
    const LongReadRecord record = run.read(60);
    const auto sentences = [&](const std::map<long, std::string>& holders) {
        std::map<std::string, std::string> told;
        for (const Finding& finding : judgeLongRead(record, {}, std::nullopt, holders)) {
            told[finding.id] = sentenceOf(finding);
        }
        return told;
    };
    const auto nobody = sentences({});
    EXPECT_THAT(nobody.at("long.code-reopen"),
                testing::AllOf(testing::HasSubstr("by the number it came back under, 2"),
                               testing::HasSubstr("while (!camera.open(2, cv::CAP_V4L2))"),
                               testing::HasSubstr("while not camera.open(2, cv2.CAP_V4L2)")));
    EXPECT_THAT(nobody.at("long.find-again"),
                testing::HasSubstr("stays taken while a program holds the old node open (none "
                                   "holds it now), so"));
    EXPECT_THAT(sentences({{4242, "python3"}}).at("long.find-again"),
                testing::HasSubstr("holds the old node open, as python3 (process 4242) does "
                                   "here, so"));
}

// The record says under which number a camera came back as another, which the run asks the
// links that name it whatever its number by; none where it came back as itself or never went.
TEST(LongRead, TheRecordKeepsTheNumberACameraCameBackUnder) {
    const struct {
        const char* name;
        std::vector<Span> away;
        int backAs;
        std::optional<int> cameBackAs;
    } cases[] = {
        {"AsAnotherNumber", {{20, 24}}, 2, 2},
        {"AsItself", {{20, 24}}, 0, std::nullopt},
        {"NeverAway", {}, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockRun run;
        run.timeline.away = c.away;
        run.timeline.backAs = c.backAs;
        EXPECT_EQ(run.read(60).cameBackAs, c.cameBackAs);
    }
}

TEST(LongRead, ACameraGoneIsToldWhenItGoesAndEventsInTheOrderOfTheirMoments) {
    ClockRun run;
    run.timeline.ageMs = [](double at) { return at < 20 ? 600.0 : 40.0; };
    run.timeline.away = {{25, 1000}};
    const LongReadRecord record = run.read(300);
    // The old frames before it, then what is tried, that it went away, and what the search found.
    EXPECT_EQ(run.told,
              (std::vector<std::string>{"long.aged", "waiting", "long.went-away", "long.lost"}));
    EXPECT_NEAR(run.toldFindings[2].facts["at"].get<double>(), 25, 0.1);
    EXPECT_THAT(sentenceOf(run.toldFindings[2]),
                testing::StartsWith("camera 0 went away 25.0 s in: /dev/video0 is gone"));
    ASSERT_EQ(idsOf(record.events), (std::vector<std::string>{"long.aged", "long.lost"}));
    EXPECT_LE(record.events[0].facts["at"].get<double>(),
              record.events[1].facts["at"].get<double>());
}

// Each reader's own clock: cameras read together each wait for their own frames.
thread_local double readerClock = 0;

TEST(LongRead, CamerasReadTogetherEachKeepTheirOwnRecord) {
    // Camera 2 stalls for 3 s; camera 0 goes on delivering.
    Timeline steady;
    Timeline stalling;
    stalling.stalls = {{20, 23}};
    LongReadWorld world;
    world.open = [&](int index) {
        return std::make_shared<ClockCamera>(readerClock, index == 2 ? stalling : steady, true);
    };
    world.now = [] { return readerClock; };
    world.pause = [](double pause) { readerClock += pause; };
    // The tool's memory grows a little each time it is asked.
    std::atomic<long long> asked{0};
    world.memoryKb = [&] { return std::optional<long long>(90000 + 100 * asked++); };
    std::vector<std::string> told;
    std::vector<std::string> sentences;
    LongReadWatch watch;
    watch.line = [&](std::size_t k, const Finding& finding) {
        told.push_back(std::to_string(k) + " " + finding.id);
        sentences.push_back(sentenceOf(finding));
        return std::string();
    };
    std::vector<LongReadCamera> cameras(2);
    cameras[0].deviceIndex = 2;
    cameras[1].deviceIndex = 0;
    for (LongReadCamera& camera : cameras) camera.trialFps = 30;
    LongReadLimits limits;
    limits.seconds = 40;
    const std::vector<LongReadRecord> records = runLongRead(cameras, limits, world, watch);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].device, 2);
    EXPECT_EQ(idsOf(records[0].events), std::vector<std::string>{"long.stall"});
    EXPECT_EQ(records[1].device, 0);
    EXPECT_TRUE(records[1].events.empty());
    EXPECT_NEAR(static_cast<double>(records[1].frames), 1200, 2);
    EXPECT_EQ(told, std::vector<std::string>{"0 long.stall"});
    // Its sentence and its facts name camera 2, not the first camera of the list.
    EXPECT_EQ(records[0].events.front().facts.value("device", -1), 2);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_THAT(sentences[0], testing::StartsWith("camera 2 stalled 20.0 s in"));
    // One process's memory, the same in each camera's summary.
    EXPECT_EQ(records[0].memoryStartKb, records[1].memoryStartKb);
    EXPECT_EQ(records[0].memoryEndKb, records[1].memoryEndKb);
    EXPECT_LT(records[0].memoryStartKb.value_or(0), records[0].memoryEndKb.value_or(0));
}

TEST(LongRead, RatesPerMinuteCountWholeMinutesTheRestWithTheLast) {
    LongReadRecord record;
    for (int k = 0; k < 13; ++k) {
        record.intervals.push_back({k * 10.0, 10, k < 6 ? 300 : 150, -1});
    }
    record.intervals.push_back({130, 5, 0, -1});  // 135 s: the last 15 s join the second minute
    std::vector<double> rates = ratesPerMinute(record);
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_DOUBLE_EQ(rates[0], 30);
    EXPECT_DOUBLE_EQ(rates[1], 1050.0 / 75);
    record.intervals.resize(12);  // exactly two minutes
    EXPECT_EQ(ratesPerMinute(record), (std::vector<double>{30, 15}));
    record.intervals.resize(4);  // shorter than a minute: the whole read's
    EXPECT_EQ(ratesPerMinute(record), std::vector<double>{30});
    // 73 s with a stall in the rest: one rate over it all, not a minute of 0 fps beside it.
    record.intervals = {{0, 10, 16, -1},  {10, 10, 16, -1}, {20, 10, 16, -1}, {30, 10, 16, -1},
                        {40, 10, 16, -1}, {50, 10, 16, -1}, {60, 10, 0, -1},  {70, 3, 0, -1}};
    rates = ratesPerMinute(record);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_NEAR(rates[0], 96.0 / 73, 1e-9);
    EXPECT_THAT(sentenceOf(Finding{"long.summary", longReadSummary(record)}),
                testing::HasSubstr("1.3 fps over it all"));
}

TEST(LongRead, TheStallThresholdIsFourPeriodsAndAtLeastASecond) {
    EXPECT_DOUBLE_EQ(stallThreshold(30), 1);
    EXPECT_DOUBLE_EQ(stallThreshold(2), 2);
    EXPECT_DOUBLE_EQ(stallThreshold(0), 1);
}

}  // namespace

namespace {

// A record of stretches of 10 s, with the events given: the rate each stretch delivered at.
TEST(LongRead, EachStretchsRateIsWhatItDeliveredAtOutsideItsStallsAndAbsences) {
    const auto event = [](const char* id, double at, double seconds) {
        Finding finding{id};
        finding.facts["at"] = at;
        finding.facts["seconds"] = seconds;
        return finding;
    };
    LongReadRecord record;
    for (int k = 0; k < 5; ++k) record.intervals.push_back({k * 10.0, 10.0, 150, -1});
    record.intervals.push_back({50, 10, 0, -1});
    // 5 s of a stall in the second stretch; an absence over the third and half the fourth; the
    // last stretch all away; a slow stretch is no time away.
    record.events = {event("long.stall", 15, 5), event("long.gone", 20, 15),
                     event("long.slow", 40, 10), event("long.lost", 50, 10)};
    const std::vector<std::optional<double>> rates = deliveringRates(record);
    ASSERT_EQ(rates.size(), 6u);
    EXPECT_EQ(rates[0], std::optional<double>(15));
    EXPECT_EQ(rates[1], std::optional<double>(30));
    EXPECT_EQ(rates[2], std::nullopt);
    EXPECT_EQ(rates[3], std::optional<double>(30));
    EXPECT_EQ(rates[4], std::optional<double>(15));
    EXPECT_EQ(rates[5], std::nullopt);
}

}  // namespace
