// One camera's long read: its reads as the trial makes them, the stretches and the events kept
// with their moments, a failed read read on and then reopened.
#include "capture/longRead/longReadCamera.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <utility>

#include "capture/modeRead.h"
#include "diagnosis/frameLimits.h"
#include "diagnosis/median.h"
#include "diagnosis/waiting.h"

namespace {

// Below this share of the trial's rate the camera fell behind; at this share it caught up.
constexpr double slowShare = 0.8;
constexpr double caughtUpShare = 0.9;

// One read as the trial makes it: grab, then retrieve; false when either fails, the frame is
// empty, or the library raises.
bool readOne(cv::VideoCapture& capture, cv::Mat& frame) {
    try {
        return capture.grab() && capture.retrieve(frame) && frame.rows > 0 && frame.cols > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// A failure under way: from the last frame until frames come again.
struct Episode {
    double lastFrameAt = 0;  // seconds since the long read began
    double failedAt = 0;
    int failedReads = 0;
    double longestWait = 0;  // the longest a failed read waited
    bool gone = false;       // the camera was not there for a while
    bool reopened = false;
};

// What one camera's loop keeps between reads.
struct Loop {
    const LongReadCamera& camera;
    const LongReadLimits& limits;
    const LongReadWorld& world;
    LongReadShared& shared;
    std::size_t k;
    double start;  // on the steady clock
    std::shared_ptr<cv::VideoCapture> capture;
    int index;
    std::string identity{};  // what finds it again; empty: its number does
    LongReadRecord record{};
    std::deque<double> recent{};           // frames of the last few seconds
    std::optional<double> lastFrameAt{};   // since the long read began
    std::optional<double> firstFrameAt{};  // since the last opening
    std::optional<Episode> episode{};
    double bucketStart = 0;  // the rate's bucket under way
    long long bucketFrames = 0;
    std::optional<double> slowSince{};
    long long slowFrames = 0;
    std::optional<double> agedSince{};
    double agedWorstMs = 0;
    RateInterval interval{};
    std::vector<double> ages{};
};

double since(const Loop& loop) { return loop.world.now() - loop.start; }

// Hands `finding` to the calling thread, which keeps an event in the record once told. Each
// names its camera: several are read together.
void post(Loop& loop, Finding finding, bool event) {
    finding.facts["device"] = loop.camera.deviceIndex;
    const std::lock_guard<std::mutex> hold(loop.shared.lock);
    LongReadState& state = loop.shared.cameras[loop.k];
    state.untold.emplace_back(std::move(finding), event);
    if (event) ++state.progress.events;
    loop.shared.changed.notify_all();
}

void publish(Loop& loop, double now) {
    const std::lock_guard<std::mutex> hold(loop.shared.lock);
    LongReadProgress& progress = loop.shared.cameras[loop.k].progress;
    progress.elapsedSeconds = now;
    progress.frames = loop.record.frames;
    progress.lastFrameSeconds = loop.lastFrameAt.value_or(-1);
    // Between the first and the last of the recent frames: a rate from the second frame on.
    const double span = loop.recent.size() >= 2 ? loop.recent.back() - loop.recent.front() : 0;
    progress.recentFps = span > 0 ? static_cast<double>(loop.recent.size() - 1) / span : 0;
    progress.gone = loop.episode && loop.episode->gone;
    loop.shared.cameras[loop.k].index = loop.index;
}

// The rate the camera should keep: the one it was set to, where told, else its trial's.
double expectedFps(const Loop& loop) {
    return loop.camera.setFps > 0 ? loop.camera.setFps : loop.camera.trialFps;
}

double periodMs(const Loop& loop) {
    return loop.camera.trialFps > 0 ? 1000.0 / loop.camera.trialFps : 0;
}

// Says a stretch of old frames that ended at `at`, when there was one.
void endAgedStretch(Loop& loop, double at) {
    if (!loop.agedSince) return;
    Finding event{"long.aged"};
    event.facts["at"] = *loop.agedSince;
    event.facts["seconds"] = std::max(0.0, at - *loop.agedSince);
    event.facts["ageMs"] = loop.agedWorstMs;
    event.facts["trialAgeMs"] = loop.camera.trialAgeMs;
    post(loop, std::move(event), true);
    loop.agedSince.reset();
    loop.agedWorstMs = 0;
}

// Closes the stretches that ended before `now`, empty ones through a stall included.
void closeIntervals(Loop& loop, double now) {
    while (now >= loop.interval.atSeconds + loop.limits.intervalSeconds) {
        loop.interval.seconds = loop.limits.intervalSeconds;
        loop.interval.medianAgeMs = median(loop.ages);
        loop.record.intervals.push_back(loop.interval);
        const double ageMs = loop.interval.medianAgeMs;
        const double trialAge = loop.camera.trialAgeMs;
        const bool aged =
            ageMs >= 0 && trialAge >= 0 && ageMs > trialAge + std::max(100.0, 3 * periodMs(loop));
        if (aged) {
            if (!loop.agedSince) loop.agedSince = loop.interval.atSeconds;
            loop.agedWorstMs = std::max(loop.agedWorstMs, ageMs);
        } else {
            endAgedStretch(loop, loop.interval.atSeconds);
        }
        loop.interval = RateInterval{loop.interval.atSeconds + loop.limits.intervalSeconds};
        loop.ages.clear();
    }
}

// The span of the buckets a slow stretch is measured in: a second, or five of the camera's
// periods for a slow camera, so that a bucket holds a few frames.
double bucketSeconds(const Loop& loop) {
    return loop.camera.trialFps > 0 ? std::max(1.0, 5 / loop.camera.trialFps) : 1.0;
}

void endSlowStretch(Loop& loop, double at) {
    if (loop.slowSince && at - *loop.slowSince >= lastingSeconds) {
        Finding event{"long.slow"};
        const double seconds = at - *loop.slowSince;
        event.facts["at"] = *loop.slowSince;
        event.facts["seconds"] = seconds;
        event.facts["fps"] = static_cast<double>(loop.slowFrames) / seconds;
        event.facts["trialFps"] = loop.camera.trialFps;
        event.facts["setFps"] = loop.camera.setFps;
        post(loop, std::move(event), true);
    }
    loop.slowSince.reset();
    loop.slowFrames = 0;
}

// Closes the buckets that ended before `now` and follows the rate through them: below the
// rate the camera was set to (or the trial's), a slow stretch begins; caught up, it ends, and is an
// event when it lasted. A bucket inside a stall or an absence (`gapSince`: the last frame before
// one) is neither.
void watchRate(Loop& loop, double now, std::optional<double> gapSince) {
    while (!loop.recent.empty() && loop.recent.front() <= now - lastingSeconds) {
        loop.recent.pop_front();
    }
    const double span = bucketSeconds(loop);
    const double trialFps = expectedFps(loop);
    while (now >= loop.bucketStart + span) {
        const double bucketEnd = loop.bucketStart + span;
        const double fps = static_cast<double>(loop.bucketFrames) / span;
        if (trialFps <= 0 || (gapSince && *gapSince < bucketEnd)) {
            endSlowStretch(loop, loop.bucketStart);
        } else if (fps < slowShare * trialFps) {
            if (!loop.slowSince) loop.slowSince = loop.bucketStart;
            loop.slowFrames += loop.bucketFrames;
        } else if (fps >= caughtUpShare * trialFps) {
            endSlowStretch(loop, loop.bucketStart);
        } else if (loop.slowSince) {
            loop.slowFrames += loop.bucketFrames;
        }
        loop.bucketStart = bucketEnd;
        loop.bucketFrames = 0;
    }
}

// The last frame before a stall or an absence under way at `now`; none while frames come.
std::optional<double> gapSince(const Loop& loop, double now) {
    if (loop.episode) return loop.episode->lastFrameAt;
    // Before the first frame, the gap runs from the start.
    const double last = loop.lastFrameAt.value_or(0);
    if (now - last > loop.record.stallAfterSeconds) return last;
    return std::nullopt;
}

// The event `id` of a time without frames from `from` to `now`, which counts as time away.
Finding gapEvent(Loop& loop, const char* id, double from, double now) {
    Finding event{id};
    event.facts["at"] = from;
    event.facts["seconds"] = now - from;
    loop.record.awaySeconds += now - from;
    return event;
}

// The event `id` of the failure under way, up to `now`; the episode is over.
Finding episodeEvent(Loop& loop, const char* id, double now) {
    const Episode episode = *loop.episode;
    loop.episode.reset();
    Finding event = gapEvent(loop, id, episode.lastFrameAt, now);
    event.facts["failedReads"] = episode.failedReads;
    event.facts["failedAt"] = episode.failedAt;
    event.facts["longestWaitSeconds"] = episode.longestWait;
    return event;
}

// A frame came at `now`: it ends a stall or an absence when there was one.
void frameCame(Loop& loop, double now, double ageMs) {
    closeIntervals(loop, now);
    watchRate(loop, now, gapSince(loop, now));
    if (loop.episode) {
        const bool gone = loop.episode->gone;
        const bool reopened = loop.episode->reopened;
        Finding event = episodeEvent(loop, gone ? "long.gone" : "long.stall", now);
        if (gone) {
            event.facts["back"] = true;
            event.facts["backAs"] = loop.index;
            if (loop.index != loop.record.device && !loop.record.cameBackAs) {
                loop.record.cameBackAs = loop.index;
            }
        } else {
            event.facts["ended"] = reopened ? "reopened" : "retried";
        }
        post(loop, std::move(event), true);
    } else if (loop.lastFrameAt && now - *loop.lastFrameAt > loop.record.stallAfterSeconds) {
        Finding event = gapEvent(loop, "long.stall", *loop.lastFrameAt, now);
        event.facts["failedReads"] = 0;
        event.facts["ended"] = "frames-back";
        post(loop, std::move(event), true);
    }
    // The recent rate is that since the frames came back, not one a stall drags down.
    if (loop.episode ||
        (loop.lastFrameAt && now - *loop.lastFrameAt > loop.record.stallAfterSeconds)) {
        loop.recent.clear();
    }
    if (!loop.firstFrameAt) loop.firstFrameAt = now;
    loop.lastFrameAt = now;
    ++loop.record.frames;
    ++loop.interval.frames;
    loop.recent.push_back(now);
    ++loop.bucketFrames;
    if (ageMs > 0 && ageMs < longestAgeAsReadMs) loop.ages.push_back(ageMs);
}

// Opens camera `index` anew, in the mode the trial asked.
bool openAgain(Loop& loop, int index) {
    try {
        loop.capture = loop.world.open(index);
        if (!loop.capture || !loop.capture->isOpened()) return false;
        if (loop.camera.mode) askForMode(*loop.capture, *loop.camera.mode);
    } catch (const std::exception&) {
        return false;
    }
    loop.index = index;
    loop.firstFrameAt.reset();
    return true;
}

void releaseCapture(Loop& loop) {
    if (!loop.capture) return;
    try {
        loop.capture->release();
    } catch (const std::exception&) {
        // A camera gone from under OpenCV may fail to let go; it is opened anew all the same.
    }
}

// The camera's number now; none while it is gone.
std::optional<int> whereNow(const Loop& loop) {
    if (loop.identity.empty()) return loop.index;
    return loop.world.whereNow(loop.identity);
}

// How long the camera is looked for from `now`: the recovery's bound, or what is left of the read
// (a second at least, as it is said).
double recoveryLeft(const Loop& loop, double now) {
    return std::max(1.0, std::min(loop.limits.recoverySeconds, loop.limits.seconds - now));
}

bool stopNow(const Loop& loop, double now) {
    return now >= loop.limits.seconds || (loop.world.stopAsked && loop.world.stopAsked());
}

// The camera's node is gone at `now`: said at once, the first time in an episode, while the
// search for it goes on.
void wentAway(Loop& loop, double now) {
    if (loop.episode->gone) return;
    loop.episode->gone = true;
    Finding away{"long.went-away"};
    // The moment the event will say: that of its last frame, not of the read that found it.
    away.facts["at"] = loop.episode->lastFrameAt;
    away.facts["foundAt"] = now;
    away.facts["node"] = loop.index;
    away.facts["recoverySeconds"] = recoveryLeft(loop, now);
    post(loop, std::move(away), false);
    publish(loop, now);  // the progress says it gone at once, not a rate of before
}

// A read failed at `now` after waiting `waited`: tries the same capture once more while the
// camera is there, then releases it and opens it again, by its number or by the one it came
// back under, until `limits.recoverySeconds` have passed. False when it did not come back.
bool recover(Loop& loop, double now, double waited) {
    ++loop.record.failedReads;
    if (!loop.episode) {
        Episode episode;
        episode.lastFrameAt = loop.lastFrameAt.value_or(now - waited);
        // A slow or old stretch under way ends with the last frame, and is told before what
        // the failure brings, in the order of their moments.
        endSlowStretch(loop, std::max(episode.lastFrameAt, loop.slowSince.value_or(0)));
        endAgedStretch(loop, episode.lastFrameAt);
        episode.failedAt = now;
        loop.episode = episode;
        Finding trying =
            waitingFor("long-recovery", loop.camera.deviceIndex, recoveryLeft(loop, now));
        trying.facts["at"] = now;
        trying.facts["waitedSeconds"] = waited;
        post(loop, std::move(trying), false);
    }
    Episode& episode = *loop.episode;
    ++episode.failedReads;
    episode.longestWait = std::max(episode.longestWait, waited);
    std::optional<int> where = whereNow(loop);
    if (!where) wentAway(loop, now);
    // A stall's frames may come back on the same capture: one more read on it first.
    if (where && episode.failedReads == 1) return true;
    releaseCapture(loop);
    while (true) {
        const double at = since(loop);
        if (stopNow(loop, at)) return true;  // the read ends with the episode open
        if (at - episode.failedAt >= loop.limits.recoverySeconds) return false;
        where = whereNow(loop);
        if (!where) {
            wentAway(loop, at);
        } else if (openAgain(loop, *where)) {
            episode.reopened = true;
            return true;
        }
        loop.world.pause(loop.limits.retryPauseSeconds);
        publish(loop, since(loop));
    }
}

// What is still open when the read ends: a stall or an absence, a slow or old stretch.
void closeOpenEvents(Loop& loop, double now, bool lost) {
    watchRate(loop, now, gapSince(loop, now));
    endSlowStretch(loop, std::min(now, loop.bucketStart));
    if (loop.episode) {
        endAgedStretch(loop, loop.episode->lastFrameAt);
        const bool gone = loop.episode->gone;
        Finding event = episodeEvent(loop,
                                     lost   ? "long.lost"
                                     : gone ? "long.gone"
                                            : "long.stall",
                                     now);
        event.facts["gone"] = gone;
        if (lost) {
            event.facts["recoverySeconds"] = loop.limits.recoverySeconds;
        } else if (gone) {
            event.facts["back"] = false;
        } else {
            event.facts["ended"] = "not-ended";
        }
        post(loop, std::move(event), true);
    } else if (const double since = loop.lastFrameAt.value_or(0);
               now - since > loop.record.stallAfterSeconds) {
        // No frame for a while as it ended: a stall, told as it stood when a stop cut it short;
        // before the first frame a stop ends only time without frames (it may not have come).
        Finding event = gapEvent(loop, "long.stall", since, now);
        event.facts["failedReads"] = 0;
        event.facts["ended"] = "not-ended";
        if (!loop.record.stopped || loop.lastFrameAt) post(loop, std::move(event), true);
    }
    // The last stretch, however short.
    if (now > loop.interval.atSeconds) {
        loop.interval.seconds = now - loop.interval.atSeconds;
        loop.interval.medianAgeMs = median(loop.ages);
        loop.record.intervals.push_back(loop.interval);
    }
    endAgedStretch(loop, now);
}

}  // namespace

void readCameraOn(const LongReadCamera& camera, const LongReadLimits& limits,
                  const LongReadWorld& world, LongReadShared& shared, std::size_t k, double start) {
    Loop loop{camera, limits, world, shared, k, start, nullptr, camera.deviceIndex};
    loop.record.device = camera.deviceIndex;
    loop.record.backend = camera.backend;
    loop.record.plannedSeconds = limits.seconds;
    loop.record.trialFps = camera.trialFps;
    loop.record.trialAgeMs = camera.trialAgeMs;
    loop.record.setFps = camera.setFps;
    loop.record.stallAfterSeconds = stallThreshold(camera.trialFps);
    if (world.identify) loop.identity = world.identify(camera.deviceIndex);
    bool lost = false;
    if (!openAgain(loop, camera.deviceIndex)) {
        Finding event{"long.lost"};
        event.facts["at"] = 0.0;
        event.facts["seconds"] = 0.0;
        event.facts["notOpened"] = true;
        post(loop, std::move(event), true);
        lost = true;
    }
    cv::Mat frame;
    while (!lost) {
        double now = since(loop);
        if (stopNow(loop, now)) break;
        const bool delivered = readOne(*loop.capture, frame);
        const double after = since(loop);
        // A signal makes OpenCV give up its wait: that read says nothing of the camera. A read
        // that ended past the read's end is past its last stretch: not counted.
        if ((world.stopAsked && world.stopAsked()) || after >= limits.seconds) break;
        if (delivered) {
            // The driver's time of the frame, where the back end tells it (V4L2: on the
            // monotonic clock, which the steady clock is).
            double ageMs = -1;
            try {
                const double timestamp = loop.capture->get(cv::CAP_PROP_POS_MSEC);
                if (timestamp > 0) ageMs = world.now() * 1000 - timestamp;
            } catch (const std::exception&) {
                ageMs = -1;
            }
            frameCame(loop, after, ageMs);
        } else {
            closeIntervals(loop, after);
            watchRate(loop, after, loop.lastFrameAt.value_or(now));
            lost = !recover(loop, after, after - now);
        }
        publish(loop, since(loop));
    }
    const double end = std::min(since(loop), limits.seconds);
    loop.record.stopped = world.stopAsked && world.stopAsked();
    closeIntervals(loop, end);
    closeOpenEvents(loop, end, lost);
    releaseCapture(loop);
    loop.record.seconds = end;
    const std::lock_guard<std::mutex> hold(shared.lock);
    LongReadState& state = shared.cameras[k];
    state.progress.elapsedSeconds = end;
    state.progress.frames = loop.record.frames;
    state.progress.finished = true;
    state.record = std::move(loop.record);
    shared.changed.notify_all();
}
