// Where the trial's time went, judged on tables of per-frame times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "diagnosis/frameTiming.h"
#include "diagnosis/words/sentences.h"

namespace {

// The times of frame n (from 0) of a trial: when grab returned, how long grab, retrieve and
// showing took, the driver's timestamp and the frame's age.
using Frames = std::function<FrameTiming(int n)>;

// A camera that delivers a frame every `periodMs`, read by a loop that keeps up: grab waits for
// the next frame, which is a few milliseconds old when retrieve hands it over.
FrameTiming steady(int n, double periodMs) {
    const double made = 1000 + n * periodMs;
    return {made + 1, periodMs - 3, 2, 0, made, 3};
}

// Every other frame of a 25 fps camera lost, in runs: frames made at 40 ms steps, the
// driver's sequence 0 1 3 5 6 8 10 11 ... (a gap of one or two periods).
FrameTiming halfLost(int n) {
    static const int steps[] = {1, 2, 2};
    double made = 1000;
    for (int i = 0; i < n; ++i) made += 40 * steps[i % 3];
    return {made + 1, 70, 2, 0, made, 3};
}

struct TimingCase {
    const char* name;
    Frames frames;
    int count;
    double setFps;
    std::vector<std::string> ids;
    std::vector<std::string> sentences;  // the beginning of each sentence
};

const TimingCase timingCases[] = {
    {"SteadyCamera", [](int n) { return steady(n, 40); }, 60, 25, {}, {}},
    {"HalfTheFramesLost",
     halfLost,
     60,
     25,
     {"timing.pace", "timing.gaps"},
     {"the frames came at 15.1 fps, below the 25 fps the camera was set to (by the driver's "
      "timestamps it delivered 15.1 fps): the loop waited for the camera (70.0 ms a frame in grab",
      "by the driver's timestamps 39 frames are missing, in 39 gaps, the longest 80 ms after "
      "frame 2 (the camera's period is 40 ms): the program took each frame as it came (3 ms "
      "old) and waited in grab for the next (70.0 ms a frame): the camera did not make them"}},
    // As on a USB webcam at 30 fps whose frames take 52 ms each to convert: the four buffers
    // stay queued, the oldest frame is read, and the driver drops what finds no buffer.
    {"ProgramFellBehindWithEveryBufferQueued",
     [](int n) {
         const double period = 1000.0 / 30;
         const double arrived = 1000 + n * 53.0;
         const double made = std::floor((arrived - 186) / period) * period;
         return FrameTiming{arrived, 0.3, 52.4, 0, made, arrived + 52.4 - made};
     },
     60,
     30,
     {"timing.pace", "timing.gaps", "timing.age"},
     {"the frames came at 18.9 fps",
      "by the driver's timestamps 35 frames are missing, in 35 gaps, the longest 67 ms after "
      "frame 35 (the camera's period is 33 ms): the program fell behind: it spent 52.7 ms a frame "
      "outside grab, longer than the period, so every buffer stood queued (frames 7.7 periods "
      "old) and the driver had none free for the frames that came meanwhile",
      "frames were 255 ms old"}},
    // A loop that keeps up on average, frames two periods old, and three long pauses: a
    // program that fell behind now and then, or a camera that paused, fit alike.
    {"EitherCauseFits",
     [](int n) {
         const double pauses = 500.0 * ((n >= 4) + (n >= 20) + (n >= 40));
         const double made = 1000 + n * 36.7 + pauses;
         const bool afterPause = n == 4 || n == 20 || n == 40;
         return FrameTiming{made + 70 - 26.7, afterPause ? 510.0 : 10.0, 26.7, 0, made, 70};
     },
     60,
     30,
     {"timing.pace", "timing.gaps", "timing.age"},
     {"the frames came at 16.1 fps",
      "by the driver's timestamps 45 frames are missing, in 3 gaps, the longest 537 ms after "
      "frame 4 (the camera's period is 33 ms): the figures do not tell why: the loop spent "
      "26.7 ms a frame outside grab and 35.4 ms waiting in it, and frames were 2.1 periods old "
      "when taken; a program that falls behind fills the queue until the driver drops frames, "
      "and a camera or link that pauses leaves gaps, and both fit",
      "frames were 70 ms old"}},
    {"SlowCameraInLowLight",
     [](int n) { return steady(n, 100); },  // set to 30 fps, exposing for 100 ms
     60,
     30,
     {"timing.pace"},
     {"the frames came at 10.0 fps, below the 30 fps the camera was set to (by the driver's "
      "timestamps it delivered 10.0 fps): the loop waited for the camera"}},
    {"SlowConversion",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.arrivedMs = 1000 + n * 80.0;
         frame.grabMs = 2;
         frame.retrieveMs = 78;
         frame.timestampMs = frame.arrivedMs - 30;
         frame.ageMs = 30 + 78;
         return frame;
     },
     60,
     25,
     {"timing.pace"},
     {"the frames came at 12.5 fps, below the 25 fps the camera was set to (by the driver's "
      "timestamps it delivered 12.5 fps): converting took the time (retrieve took 78.0 ms a "
      "frame"}},
    {"PreviewHoldsA60FpsCamera",
     [](int n) {
         // The loop takes 33 ms a frame; the camera's four buffers stay full, the driver drops
         // what does not fit, and the oldest frame is read.
         return FrameTiming{1000 + n * 33.4, 0.4, 1, 32, 930 + n * 33.4, 70};
     },
     60,
     60,
     {"timing.pace", "timing.age"},
     {"the frames came at 29.9 fps, below the 60 fps the camera was set to (by the driver's "
      "timestamps it delivered 29.9 fps): showing the preview took the time (imshow and its wait "
      "took 32.0 ms a frame",
      "frames were 70 ms old when retrieve handed them over (typically; 70 ms at worst), 2.1 of "
      "the camera's 33 ms periods: they waited in the back end's queue"}},
    {"FramesQueuedAndOld",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.ageMs = 125;
         return frame;
     },
     60,
     25,
     {"timing.age"},
     {"frames were 125 ms old when retrieve handed them over (typically; 125 ms at worst), 3.1 "
      "of the camera's 40 ms periods"}},
    {"NoTimestampsAndKeepingUp",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.timestampMs = -1;  // DirectShow tells none
         return frame;
     },
     60,
     25,
     {},
     {}},
    {"NoTimestampsAndSlow",
     [](int n) {
         FrameTiming frame = steady(n, 100);
         frame.timestampMs = 0;
         frame.ageMs = 1e9;
         return frame;
     },
     60,
     25,
     {"timing.pace"},
     {"the frames came at 10.0 fps, below the 25 fps the camera was set to: the loop waited"}},
    {"NoTimestampsAndNoRate",
     [](int n) {
         FrameTiming frame = steady(n, 100);
         frame.timestampMs = -1;
         return frame;
     },
     60,
     0,
     {},
     {}},
    {"RepeatedTimestamps",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.timestampMs = 5000;
         frame.ageMs = frame.arrivedMs - 5000;  // runs backwards
         return frame;
     },
     60,
     25,
     {},
     {}},
    {"TimestampsThatJumpBackOnce",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         if (n >= 20) {
             frame.timestampMs -= 5000;
             frame.ageMs += 5000;
         }
         return frame;
     },
     60,
     25,
     {},
     {}},
    {"TimestampsOnAnotherClock",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.timestampMs += 1.7e12;  // the wall clock's milliseconds since 1970
         frame.ageMs -= 1.7e12;
         return frame;
     },
     60,
     25,
     {},
     {}},
    {"TimestampsYearsApart",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         if (n == 30) frame.timestampMs += 1e13;  // a broken driver's clock
         return frame;
     },
     60,
     25,
     {"timing.gaps"},
     {"by the driver's timestamps 86400000 frames are missing, in 1 gap, the longest "
      "10000000000040 ms after frame 30"}},
    {"ManyGapsYearsLong",
     [](int n) {
         FrameTiming frame = steady(n, 40);
         frame.timestampMs += (n / 2) * 1e12;
         return frame;
     },
     60,
     25,
     {"timing.gaps"},
     {"by the driver's timestamps 2505600000 frames are missing, in 29 gaps, the longest "
      "1000000000040 ms after frame 2"}},
    {"TooFewFramesToJudge", [](int n) { return steady(n, 200); }, 9, 25, {}, {}},
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class FrameTimes : public testing::TestWithParam<TimingCase> {};

TEST_P(FrameTimes, SayWhereTheTimeWentWithTheFigures) {
    const TimingCase& c = GetParam();
    TimingTally tally;
    for (int n = 0; n < c.count; ++n) tally.frames.push_back(c.frames(n));
    const Findings findings = timingFindings(judgeTiming(tally, c.setFps));
    std::vector<std::string> ids;
    for (const Finding& finding : findings) ids.push_back(finding.id);
    ASSERT_EQ(ids, c.ids);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_THAT(sentenceOf(findings[i]), testing::StartsWith(c.sentences[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Trials, FrameTimes, testing::ValuesIn(timingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
