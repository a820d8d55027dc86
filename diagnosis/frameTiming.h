// Where the trial's time went: the pace of the frames, the gaps the driver left, and how old a
// frame is when the program gets it.
#pragma once

#include <optional>
#include <vector>

#include "diagnosis/finding.h"

// The times of one frame, in milliseconds.
struct FrameTiming {
    double arrivedMs = 0;    // on the steady clock, when grab returned
    double grabMs = 0;       // waiting in grab for the camera
    double retrieveMs = 0;   // converting in retrieve
    double showMs = 0;       // showing the frame: imshow and waitKey
    double timestampMs = 0;  // the driver's time of the frame; 0 or less when not told
    double ageMs = 0;        // the steady clock when retrieve returned, less `timestampMs`
};

// The times of the frames of one trial, room for all of them made before the first read.
struct TimingTally {
    std::vector<FrameTiming> frames;
};

// A gap in the driver's timestamps that frames were lost in.
struct FrameGap {
    int frame = 0;       // the frame after it, counted from 1
    double ms = 0;       // how long it was
    long long lost = 0;  // the frames that would have filled it, one at least
};

// What the timing checks judged the trial's frames by, for whoever shows them: what they told
// is drawn as they told it.
struct TimingFigures {
    bool judged = false;       // whether there were enough frames to judge
    bool driverTimes = false;  // the driver's timestamps told the intervals; no gap without them
    bool steadyTimes = false;  // and on the steady clock: only then were the ages judged
    double driverFps = 0;      // the rate by the driver's timestamps; 0 without them
    double periodMs = 0;       // the camera's period judged by; 0 without the driver's times
    double medianAgeMs = -1;   // how old the frames were when read; -1 when not judged
    double worstAgeMs = -1;
    std::vector<FrameGap> gaps;  // in the order of the frames
};

// Whether frames that came at `fps` keep up with `rate`: within 15 % below it, as the first
// frames come while the stream starts.
bool keepsUp(double fps, double rate);

// The figures the checks judge `tally` by, the camera set to `setFps` (0 or less when the back
// end does not say): the period, the ages, each gap that lost frames (an interval of more than
// 1.7 periods by the driver's timestamps).
TimingFigures timingFigures(const TimingTally& tally, double setFps);

// What was wrong with the trial's time, each where it was, and the figures the steps after it
// go by.
struct TimingJudged {
    // "timing.pace": the frames came clearly slower than the camera was set to, and where the
    // time went.
    std::optional<Finding> pace;
    std::optional<Finding> gaps;  // "timing.gaps": the gaps in the driver's timestamps
    std::optional<Finding> age;   // "timing.age": frames that waited in the back end's queue
    double queuedAgeMs = -1;      // how old frames that stood queued typically were; -1: none did
    TimingFigures figures;        // what they were judged by
};

// Judges the pace, the gaps and the age of the frames of `tally`. `setFps` is the rate the
// camera was set to, 0 or less when the back end does not say.
TimingJudged judgeTiming(const TimingTally& tally, double setFps);

// What was found, in the order told: the pace, the gaps, the age; none when nothing was wrong.
Findings timingFindings(const TimingJudged& judged);
