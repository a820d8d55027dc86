// Reads cameras on for minutes, a thread a camera, and keeps what each met with its moment.
#include "capture/longRead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/videoio.hpp>
#include <thread>
#include <utility>

#include "capture/cameraPlatform.h"
#include "capture/errorDiversion.h"
#include "capture/modeRead.h"
#include "diagnosis/waiting.h"

namespace {

// How often the calling thread looks at the readers.
constexpr std::chrono::milliseconds turn{100};
// A frame older than this comes from a clock other than the steady one: it says nothing.
constexpr double longestAgeMs = 10000;
// Below this share of the trial's rate the camera fell behind; at this share it caught up.
constexpr double slowShare = 0.8;
constexpr double caughtUpShare = 0.9;

// One camera's reader and what the calling thread takes from it.
struct CameraState {
    LongReadRecord record;
    Findings untold;  // events and what is tried, waiting to be said
    LongReadProgress progress;
    int index = -1;  // the number it is read under now
    int selectTimeouts = 0;  // OpenCV's warnings that named it, sorted by the calling thread
    int selectTimeoutsTold = 0;
    int otherWarnings = 0;
    std::string firstWarning;
};

struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<CameraState> cameras;
};

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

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
    Shared& shared;
    std::size_t k;
    double start;  // on the steady clock
    std::shared_ptr<cv::VideoCapture> capture;
    int index;
    std::string identity{};  // what finds it again; empty: its number does
    LongReadRecord record{};
    std::deque<double> recent{};            // frames of the last few seconds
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

// Hands `finding` to the calling thread; an event is kept in the record too.
void post(Loop& loop, Finding finding, bool event) {
    if (event) loop.record.events.push_back(finding);
    const std::lock_guard<std::mutex> hold(loop.shared.lock);
    CameraState& state = loop.shared.cameras[loop.k];
    state.untold.push_back(std::move(finding));
    if (event) ++state.progress.events;
    loop.shared.changed.notify_all();
}

void publish(Loop& loop, double now) {
    const std::lock_guard<std::mutex> hold(loop.shared.lock);
    LongReadProgress& progress = loop.shared.cameras[loop.k].progress;
    progress.elapsedSeconds = now;
    progress.frames = loop.record.frames;
    const double span = loop.firstFrameAt ? std::min(lastingSeconds, now - *loop.firstFrameAt) : 0;
    progress.recentFps = span > 0.5 ? static_cast<double>(loop.recent.size()) / span : 0;
    loop.shared.cameras[loop.k].index = loop.index;
}

double periodMs(const Loop& loop) {
    return loop.camera.trialFps > 0 ? 1000.0 / loop.camera.trialFps : 0;
}

// Closes the stretches that ended before `now`, empty ones through a stall included.
void closeIntervals(Loop& loop, double now) {
    while (now >= loop.interval.atSeconds + loop.limits.intervalSeconds) {
        loop.interval.seconds = loop.limits.intervalSeconds;
        loop.interval.medianAgeMs = median(loop.ages);
        loop.record.intervals.push_back(loop.interval);
        const double ageMs = loop.interval.medianAgeMs;
        const double trialAge = loop.camera.trialAgeMs;
        const bool aged = ageMs >= 0 && trialAge >= 0 &&
                          ageMs > trialAge + std::max(100.0, 3 * periodMs(loop));
        if (aged) {
            if (!loop.agedSince) loop.agedSince = loop.interval.atSeconds;
            loop.agedWorstMs = std::max(loop.agedWorstMs, ageMs);
        } else if (loop.agedSince) {
            Finding event{"long.aged"};
            event.facts["at"] = *loop.agedSince;
            event.facts["seconds"] = loop.interval.atSeconds - *loop.agedSince;
            event.facts["ageMs"] = loop.agedWorstMs;
            event.facts["trialAgeMs"] = trialAge;
            post(loop, std::move(event), true);
            loop.agedSince.reset();
            loop.agedWorstMs = 0;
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
        post(loop, std::move(event), true);
    }
    loop.slowSince.reset();
    loop.slowFrames = 0;
}

// Closes the buckets that ended before `now` and follows the rate through them: below the
// trial's, a slow stretch begins; caught up, it ends, and is an event when it lasted. A bucket
// inside a stall or an absence (`gapSince`: the last frame before one) is neither.
void watchRate(Loop& loop, double now, std::optional<double> gapSince) {
    while (!loop.recent.empty() && loop.recent.front() <= now - lastingSeconds) {
        loop.recent.pop_front();
    }
    const double span = bucketSeconds(loop);
    const double trialFps = loop.camera.trialFps;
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
    if (loop.lastFrameAt && now - *loop.lastFrameAt > loop.record.stallAfterSeconds) {
        return loop.lastFrameAt;
    }
    return std::nullopt;
}

// A frame came at `now`: it ends a stall or an absence when there was one.
void frameCame(Loop& loop, double now, double ageMs) {
    closeIntervals(loop, now);
    watchRate(loop, now, gapSince(loop, now));
    if (loop.episode) {
        const Episode& episode = *loop.episode;
        Finding event{episode.gone ? "long.gone" : "long.stall"};
        event.facts["at"] = episode.lastFrameAt;
        event.facts["seconds"] = now - episode.lastFrameAt;
        event.facts["failedReads"] = episode.failedReads;
        event.facts["failedAt"] = episode.failedAt;
        event.facts["longestWaitSeconds"] = episode.longestWait;
        if (episode.gone) {
            event.facts["back"] = true;
            event.facts["device"] = loop.camera.deviceIndex;
            event.facts["backAs"] = loop.index;
        } else {
            event.facts["ended"] = episode.reopened ? "reopened" : "retried";
        }
        loop.record.awaySeconds += now - episode.lastFrameAt;
        post(loop, std::move(event), true);
        loop.episode.reset();
    } else if (loop.lastFrameAt && now - *loop.lastFrameAt > loop.record.stallAfterSeconds) {
        Finding event{"long.stall"};
        event.facts["at"] = *loop.lastFrameAt;
        event.facts["seconds"] = now - *loop.lastFrameAt;
        event.facts["failedReads"] = 0;
        event.facts["ended"] = "frames-back";
        loop.record.awaySeconds += now - *loop.lastFrameAt;
        post(loop, std::move(event), true);
    }
    if (!loop.firstFrameAt) loop.firstFrameAt = now;
    loop.lastFrameAt = now;
    ++loop.record.frames;
    ++loop.interval.frames;
    loop.recent.push_back(now);
    ++loop.bucketFrames;
    if (ageMs > 0 && ageMs < longestAgeMs) loop.ages.push_back(ageMs);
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

bool stopNow(const Loop& loop, double now) {
    return now >= loop.limits.seconds || (loop.world.stopAsked && loop.world.stopAsked());
}

// A read failed at `now` after waiting `waited`: tries the same capture once more while the
// camera is there, then releases it and opens it again, by its number or by the one it came
// back under, until `limits.recoverySeconds` have passed. False when it did not come back.
bool recover(Loop& loop, double now, double waited) {
    ++loop.record.failedReads;
    if (!loop.episode) {
        Episode episode;
        episode.lastFrameAt = loop.lastFrameAt.value_or(now - waited);
        episode.failedAt = now;
        loop.episode = episode;
        Finding trying = waitingFor("long-recovery", loop.camera.deviceIndex,
                                    loop.limits.recoverySeconds);
        trying.facts["at"] = now;
        trying.facts["waitedSeconds"] = waited;
        post(loop, std::move(trying), false);
    }
    Episode& episode = *loop.episode;
    ++episode.failedReads;
    episode.longestWait = std::max(episode.longestWait, waited);
    std::optional<int> where = whereNow(loop);
    if (!where) episode.gone = true;
    // A stall's frames may come back on the same capture: one more read on it first.
    if (where && episode.failedReads == 1) return true;
    releaseCapture(loop);
    while (true) {
        const double at = since(loop);
        if (stopNow(loop, at)) return true;  // the read ends with the episode open
        if (at - episode.failedAt >= loop.limits.recoverySeconds) return false;
        where = whereNow(loop);
        if (!where) {
            episode.gone = true;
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
        const Episode& episode = *loop.episode;
        Finding event{lost ? "long.lost" : episode.gone ? "long.gone" : "long.stall"};
        event.facts["at"] = episode.lastFrameAt;
        event.facts["seconds"] = now - episode.lastFrameAt;
        event.facts["failedReads"] = episode.failedReads;
        event.facts["failedAt"] = episode.failedAt;
        event.facts["longestWaitSeconds"] = episode.longestWait;
        event.facts["gone"] = episode.gone;
        if (lost) {
            event.facts["recoverySeconds"] = loop.limits.recoverySeconds;
        } else if (episode.gone) {
            event.facts["back"] = false;
        } else {
            event.facts["ended"] = "not-ended";
        }
        loop.record.awaySeconds += now - episode.lastFrameAt;
        post(loop, std::move(event), true);
        loop.episode.reset();
    } else if (loop.lastFrameAt && now - *loop.lastFrameAt > loop.record.stallAfterSeconds &&
               !loop.record.stopped) {
        Finding event{"long.stall"};
        event.facts["at"] = *loop.lastFrameAt;
        event.facts["seconds"] = now - *loop.lastFrameAt;
        event.facts["failedReads"] = 0;
        event.facts["ended"] = "not-ended";
        loop.record.awaySeconds += now - *loop.lastFrameAt;
        post(loop, std::move(event), true);
    }
    // The last stretch, however short.
    if (now > loop.interval.atSeconds) {
        loop.interval.seconds = now - loop.interval.atSeconds;
        loop.interval.medianAgeMs = median(loop.ages);
        loop.record.intervals.push_back(loop.interval);
    }
    if (loop.agedSince) {
        Finding event{"long.aged"};
        event.facts["at"] = *loop.agedSince;
        event.facts["seconds"] = now - *loop.agedSince;
        event.facts["ageMs"] = loop.agedWorstMs;
        event.facts["trialAgeMs"] = loop.camera.trialAgeMs;
        post(loop, std::move(event), true);
    }
}

// Reads camera `k` until the time is up, a stop is asked, or it did not come back.
void readOn(const LongReadCamera& camera, const LongReadLimits& limits, const LongReadWorld& world,
            Shared& shared, std::size_t k, double start) {
    Loop loop{camera, limits, world, shared, k, start, nullptr, camera.deviceIndex};
    loop.record.device = camera.deviceIndex;
    loop.record.backend = camera.backend;
    loop.record.plannedSeconds = limits.seconds;
    loop.record.trialFps = camera.trialFps;
    loop.record.trialAgeMs = camera.trialAgeMs;
    loop.record.stallAfterSeconds = stallThreshold(camera.trialFps);
    if (world.memoryKb) loop.record.memoryStartKb = world.memoryKb();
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
        // A signal makes OpenCV give up its wait: that read says nothing of the camera.
        if (world.stopAsked && world.stopAsked()) break;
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
    if (world.memoryKb) loop.record.memoryEndKb = world.memoryKb();
    const std::lock_guard<std::mutex> hold(shared.lock);
    CameraState& state = shared.cameras[k];
    state.progress.elapsedSeconds = end;
    state.progress.frames = loop.record.frames;
    state.progress.finished = true;
    state.record = std::move(loop.record);
    shared.changed.notify_all();
}

// The camera an OpenCV warning names: "VIDEOIO(V4L2:/dev/video0): select() timeout."
std::optional<std::size_t> cameraNamed(const std::string& line, const Shared& shared) {
    for (std::size_t k = 0; k < shared.cameras.size(); ++k) {
        const std::string node = ":/dev/video" + std::to_string(shared.cameras[k].index) + ")";
        if (line.find(node) != std::string::npos) return k;
    }
    return shared.cameras.size() == 1 ? std::optional<std::size_t>(0) : std::nullopt;
}

// Sorts what libraries wrote: OpenCV's warnings counted for the camera they name, the tool's
// own lines passed on, anything else counted as another library line.
void sortLines(Shared& shared, DivertedErrors& diverted) {
    const std::string text = takeDivertedLines(diverted);
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        if (line.rfind("webcam-check: ", 0) == 0 || openCvLogAsked()) {
            passThrough(diverted, line + "\n");
            continue;
        }
        const std::lock_guard<std::mutex> hold(shared.lock);
        const std::optional<std::size_t> k = cameraNamed(line, shared);
        if (!k) continue;
        CameraState& state = shared.cameras[*k];
        if (line.find("select() timeout") != std::string::npos) {
            ++state.selectTimeouts;
        } else if (state.otherWarnings++ == 0) {
            state.firstWarning = line;
        }
    }
}

// Says what the readers handed over: each event with the kernel's lines of its time and
// OpenCV's warnings since the last one, and the progress.
void tellUntold(Shared& shared, const LongReadWatch& watch, DivertedErrors& diverted,
                double start) {
    std::vector<std::pair<std::size_t, Finding>> told;
    std::vector<LongReadProgress> progress;
    {
        const std::lock_guard<std::mutex> hold(shared.lock);
        for (std::size_t k = 0; k < shared.cameras.size(); ++k) {
            CameraState& state = shared.cameras[k];
            for (Finding& finding : state.untold) {
                if (finding.id != "waiting") {
                    const int timeouts = state.selectTimeouts;
                    finding.facts["selectTimeouts"] = timeouts - state.selectTimeoutsTold;
                    state.selectTimeoutsTold = timeouts;
                }
                told.emplace_back(k, std::move(finding));
            }
            state.untold.clear();
            progress.push_back(state.progress);
        }
    }
    for (auto& [k, finding] : told) {
        if (finding.id != "waiting" && watch.kernelLines) {
            const double at = start + finding.facts.value("at", 0.0);
            const double to = at + finding.facts.value("seconds", 0.0) + 1;
            finding.facts["kernel"] = watch.kernelLines(k, at - 1, to);
        }
        if (watch.line) passThrough(diverted, watch.line(k, finding));
    }
    if (watch.progress) passThrough(diverted, watch.progress(progress));
}

}  // namespace

std::vector<LongReadRecord> runLongRead(const std::vector<LongReadCamera>& cameras,
                                        const LongReadLimits& limits, const LongReadWorld& world,
                                        const LongReadWatch& watch) {
    Shared shared;
    shared.cameras.resize(cameras.size());
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        shared.cameras[k].index = cameras[k].deviceIndex;
        shared.cameras[k].progress.device = cameras[k].deviceIndex;
        shared.cameras[k].progress.totalSeconds = limits.seconds;
    }
    // OpenCV's warnings (a read's "select() timeout") are what a program's log shows: they are
    // let through to be counted, unless the user chose OpenCV's level.
    using cv::utils::logging::LogLevel;
    const bool raise = !openCvLogAsked();
    const LogLevel before = raise ? cv::utils::logging::setLogLevel(LogLevel::LOG_LEVEL_WARNING)
                                  : cv::utils::logging::getLogLevel();
    DivertedErrors diverted = divertStandardError();
    const double start = world.now();
    std::vector<std::thread> readers;
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        readers.emplace_back([&, k] {
            onCameraThread([&] { readOn(cameras[k], limits, world, shared, k, start); });
        });
    }
    // Ctrl+C and SIGTERM go to a reader, whose wait for a frame they cut short.
    steerStopSignalsAway(true);
    const auto finished = [&] {
        return std::all_of(shared.cameras.begin(), shared.cameras.end(),
                           [](const CameraState& state) { return state.progress.finished; });
    };
    while (true) {
        bool done = false;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            shared.changed.wait_for(hold, turn);
            done = finished();
        }
        sortLines(shared, diverted);
        if (watch.everyTurn) watch.everyTurn();
        tellUntold(shared, watch, diverted, start);
        if (done) break;
    }
    for (std::thread& reader : readers) reader.join();
    steerStopSignalsAway(false);
    sortLines(shared, diverted);
    tellUntold(shared, watch, diverted, start);
    passThrough(diverted, restoreStandardError(diverted));
    if (raise) cv::utils::logging::setLogLevel(before);
    std::vector<LongReadRecord> records;
    for (CameraState& state : shared.cameras) {
        state.record.selectTimeouts = state.selectTimeouts;
        state.record.otherWarnings = state.otherWarnings;
        state.record.firstWarning = state.firstWarning;
        records.push_back(std::move(state.record));
    }
    return records;
}
