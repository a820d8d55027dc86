// Judges the times of the trial's frames: slower than the camera and why, frames the driver
// dropped, frames that waited in a queue.
#include "diagnosis/frameTiming.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "diagnosis/frameLimits.h"
#include "diagnosis/median.h"

namespace {

// Fewer frames than this tell nothing about a pace.
constexpr std::size_t fewestFrames = 10;
// An interval this much longer than the period has lost a frame (a lost frame makes it twice
// as long; the driver's timestamps jitter by a quarter of a period under load).
constexpr double gapFactor = 1.7;
// Intervals within 30 % of the set period are that period, late or early.
constexpr double jitter = 0.3;
// A frame older than two periods waited behind another one.
constexpr double queuedPeriods = 2;
// A grab that waits less than this share of a period mostly found a frame waiting for it.
constexpr double waitingShare = 0.25;

// The value that `share` of `values` lie below.
double quantile(std::vector<double> values, double share) {
    const auto at =
        values.begin() + static_cast<long>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

// The driver's intervals between consecutive frames; empty when it does not tell, or its
// timestamps repeat or run backwards for more than a few frames. `steady` tells whether they
// never did: only then are they on the steady clock, and the frames' ages mean something.
std::vector<double> driverIntervals(const std::vector<FrameTiming>& frames, bool* steady) {
    std::vector<double> intervals;
    std::size_t unusable = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double interval = frames[i].timestampMs - frames[i - 1].timestampMs;
        if (frames[i - 1].timestampMs > 0 && interval > 0) {
            intervals.push_back(interval);
        } else {
            ++unusable;
        }
    }
    if (unusable > frames.size() / 4) intervals.clear();
    *steady = unusable == 0;
    return intervals;
}

// The period the camera made its frames at: the set one, when a tenth of the intervals or more
// are that long (the rest are gaps); otherwise the camera's own, as a camera whose exposure
// outlasts the set period makes every interval long, not a gap. Without a set rate, the
// shortest interval that recurs.
double cameraPeriod(const std::vector<double>& intervals, double setFps) {
    if (setFps <= 0) return quantile(intervals, 0.1);
    const double setPeriodMs = 1000.0 / setFps;
    const auto near = std::count_if(intervals.begin(), intervals.end(), [&](double interval) {
        return std::abs(interval - setPeriodMs) <= jitter * setPeriodMs;
    });
    if (static_cast<double>(near) >= 0.1 * static_cast<double>(intervals.size())) {
        return setPeriodMs;
    }
    return median(intervals);
}

Facts means(const std::vector<FrameTiming>& frames) {
    double grab = 0;
    double retrieve = 0;
    double show = 0;
    // The first read waits for the stream to start: it is not the pace.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        grab += frames[i].grabMs;
        retrieve += frames[i].retrieveMs;
        show += frames[i].showMs;
    }
    const double count = static_cast<double>(frames.size() - 1);
    Facts facts = Facts::object();
    facts["grabMs"] = grab / count;
    facts["retrieveMs"] = retrieve / count;
    facts["showMs"] = show / count;
    facts["cause"] = show >= grab && show >= retrieve ? "preview"
                     : retrieve >= grab               ? "conversion"
                                                      : "camera";
    return facts;
}

std::optional<Finding> judgePace(const std::vector<FrameTiming>& frames, double setFps,
                                 double driverFps) {
    const double span = frames.back().arrivedMs - frames.front().arrivedMs;
    if (span <= 0) return std::nullopt;
    const double fps = 1000.0 * static_cast<double>(frames.size() - 1) / span;
    const double cameraFps = setFps > 0 ? setFps : driverFps;
    if (cameraFps <= 0 || keepsUp(fps, cameraFps)) return std::nullopt;
    Finding pace{"timing.pace"};
    pace.facts["fps"] = fps;
    pace.facts["setFps"] = setFps > 0 ? setFps : 0.0;
    pace.facts["driverFps"] = driverFps;
    pace.facts.update(means(frames));
    return pace;
}

// Why frames went missing, as the loop's times tell it: the program fell behind, so every
// buffer stood queued and the driver had none to fill ("program"); the program took each frame
// as it came and waited for the next, so the frames were lost before they reached it
// ("camera"); or the figures fit either ("unclear").
Facts gapCause(const std::vector<FrameTiming>& frames, double periodMs, double age) {
    double busy = 0;
    double grab = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double loop = frames[i].arrivedMs - frames[i - 1].arrivedMs;
        busy += std::max(0.0, loop - frames[i].grabMs);
        grab += frames[i].grabMs;
    }
    const double count = static_cast<double>(frames.size() - 1);
    busy /= count;
    grab /= count;
    const bool fellBehind = busy > periodMs && grab < waitingShare * periodMs &&
                            (age < 0 || age > queuedPeriods * periodMs);
    const bool tookThemFresh =
        busy < periodMs && (age >= 0 ? age <= freshPeriods * periodMs : grab >= periodMs / 2);
    Facts facts = Facts::object();
    facts["cause"] = fellBehind ? "program" : tookThemFresh ? "camera" : "unclear";
    facts["busyMs"] = busy;
    facts["grabMs"] = grab;
    facts["ageMs"] = age;
    return facts;
}

// The gaps in the driver's timestamps, each with the frames lost in it.
std::vector<FrameGap> frameGaps(const std::vector<FrameTiming>& frames, double periodMs) {
    std::vector<FrameGap> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const double interval = frames[i].timestampMs - frames[i - 1].timestampMs;
        if (frames[i - 1].timestampMs <= 0 || interval <= gapFactor * periodMs) continue;
        // A broken driver's timestamps may lie years apart: no gap counts more than a day's frames.
        const double lost = std::min(std::round(interval / periodMs) - 1, mostFramesInAGap);
        gaps.push_back(
            {static_cast<int>(i) + 1, interval, std::max(1LL, static_cast<long long>(lost))});
    }
    return gaps;
}

std::optional<Finding> judgeGaps(const std::vector<FrameTiming>& frames,
                                 const TimingFigures& figures) {
    if (figures.gaps.empty()) return std::nullopt;
    Finding gaps{"timing.gaps"};
    long long missing = 0;
    const FrameGap* longest = &figures.gaps.front();
    for (const FrameGap& gap : figures.gaps) {
        missing += gap.lost;
        if (gap.ms > longest->ms) longest = &gap;
    }
    gaps.facts["missing"] = missing;
    gaps.facts["gaps"] = static_cast<int>(figures.gaps.size());
    gaps.facts["longestMs"] = longest->ms;
    gaps.facts["afterFrame"] = static_cast<std::size_t>(longest->frame - 1);  // the one before it
    gaps.facts["periodMs"] = figures.periodMs;
    gaps.facts.update(gapCause(frames, figures.periodMs, figures.medianAgeMs));
    return gaps;
}

std::optional<Finding> judgeAge(const TimingFigures& figures) {
    if (figures.medianAgeMs < 0 || figures.medianAgeMs <= queuedPeriods * figures.periodMs) {
        return std::nullopt;
    }
    Finding age{"timing.age"};
    age.facts["typicalMs"] = figures.medianAgeMs;
    age.facts["worstMs"] = figures.worstAgeMs;
    age.facts["periodMs"] = figures.periodMs;
    return age;
}

// How old the frames typically were when the program got them (the median, in ms); -1 when an
// age is not on the steady clock, or not told.
double typicalAge(const std::vector<FrameTiming>& frames) {
    std::vector<double> ages;
    for (const FrameTiming& frame : frames) {
        if (frame.timestampMs <= 0 || frame.ageMs < 0 || frame.ageMs > longestAgeAsReadMs) {
            return -1;
        }
        ages.push_back(frame.ageMs);
    }
    return median(ages);
}

}  // namespace

bool keepsUp(double fps, double rate) { return fps >= keptShare * rate; }

TimingFigures timingFigures(const TimingTally& tally, double setFps) {
    const std::vector<FrameTiming>& frames = tally.frames;
    TimingFigures figures;
    if (frames.size() < fewestFrames) return figures;
    figures.judged = true;
    bool steady = false;
    const std::vector<double> intervals = driverIntervals(frames, &steady);
    if (intervals.empty()) return figures;
    double sum = 0;
    for (double interval : intervals) sum += interval;
    figures.driverTimes = true;
    figures.driverFps = 1000.0 * static_cast<double>(intervals.size()) / sum;
    figures.periodMs = cameraPeriod(intervals, setFps);
    figures.gaps = frameGaps(frames, figures.periodMs);
    figures.steadyTimes = steady;
    if (steady) figures.medianAgeMs = typicalAge(frames);
    if (figures.medianAgeMs >= 0) {
        figures.worstAgeMs = std::max_element(frames.begin(), frames.end(),
                                              [](const FrameTiming& a, const FrameTiming& b) {
                                                  return a.ageMs < b.ageMs;
                                              })
                                 ->ageMs;
    }
    return figures;
}

TimingJudged judgeTiming(const TimingTally& tally, double setFps) {
    TimingJudged judged;
    judged.figures = timingFigures(tally, setFps);
    const TimingFigures& figures = judged.figures;
    if (!figures.judged) return judged;
    judged.pace = judgePace(tally.frames, setFps, figures.driverFps);
    if (!figures.driverTimes) return judged;
    judged.gaps = judgeGaps(tally.frames, figures);
    judged.age = judgeAge(figures);
    if (judged.age) judged.queuedAgeMs = figures.medianAgeMs;
    return judged;
}

Findings timingFindings(const TimingJudged& judged) {
    Findings findings;
    for (const std::optional<Finding>* found : {&judged.pace, &judged.gaps, &judged.age}) {
        if (*found) findings.push_back(**found);
    }
    return findings;
}
