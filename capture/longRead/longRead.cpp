// Reads cameras on for minutes, a thread a camera, and tells what each met as it ends.
#include "capture/longRead/longRead.h"

#include <algorithm>
#include <chrono>
#include <opencv2/core/utils/logger.hpp>
#include <thread>
#include <tuple>
#include <utility>

#include "capture/cameraPlatform.h"
#include "capture/errorDiversion.h"
#include "capture/longRead/longReadCamera.h"

namespace {

// How often the calling thread looks at the readers.
constexpr std::chrono::milliseconds turn{100};

// The camera an OpenCV warning names: "VIDEOIO(V4L2:/dev/video0): select() timeout."
std::optional<std::size_t> cameraNamed(const std::string& line, const LongReadShared& shared) {
    for (std::size_t k = 0; k < shared.cameras.size(); ++k) {
        const std::string node = ":/dev/video" + std::to_string(shared.cameras[k].index) + ")";
        if (line.find(node) != std::string::npos) return k;
    }
    return shared.cameras.size() == 1 ? std::optional<std::size_t>(0) : std::nullopt;
}

// Sorts what libraries wrote: OpenCV's warnings counted for the camera they name, the tool's
// own lines passed on, anything else counted as another library line.
void sortLines(LongReadShared& shared, DivertedErrors& diverted) {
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
        LongReadState& state = shared.cameras[*k];
        if (line.find("select() timeout") != std::string::npos) {
            ++state.selectTimeouts;
        } else if (state.otherWarnings++ == 0) {
            state.firstWarning = line;
        }
    }
}

// How far each camera is at `elapsed` seconds on the clock, whatever its reader waits for: a
// camera that gives no frame is said to be silent while it is.
void advance(std::vector<LongReadProgress>& progress, double elapsed) {
    for (LongReadProgress& camera : progress) {
        if (camera.finished) continue;
        camera.elapsedSeconds =
            std::max(camera.elapsedSeconds, std::min(elapsed, camera.totalSeconds));
        camera.sinceFrameSeconds =
            std::max(0.0, camera.elapsedSeconds - std::max(0.0, camera.lastFrameSeconds));
        camera.silent = camera.sinceFrameSeconds > camera.stallAfterSeconds;
    }
}

// Says what the readers handed over: each event with the kernel's lines of its time and
// OpenCV's warnings since the last one, and the progress at `now` on the clock.
// Each event told goes into `events`, camera by camera, with all that was said of it.
void tellUntold(LongReadShared& shared, const LongReadWatch& watch, DivertedErrors& diverted,
                double start, double now, std::vector<Findings>& events) {
    std::vector<std::tuple<std::size_t, Finding, bool>> told;
    std::vector<LongReadProgress> progress;
    {
        const std::lock_guard<std::mutex> hold(shared.lock);
        for (std::size_t k = 0; k < shared.cameras.size(); ++k) {
            LongReadState& state = shared.cameras[k];
            for (auto& [finding, event] : state.untold) {
                if (finding.id != "waiting") {
                    // OpenCV warns "select() timeout" once for each read whose wait ran out (its
                    // V4L2 back end's tryIoctl), so a warning goes with an event whose reads
                    // failed, never with a slow or old stretch told before it.
                    const int untold = state.selectTimeouts - state.selectTimeoutsTold;
                    const int mine = std::min(untold, finding.facts.value("failedReads", 0));
                    finding.facts["selectTimeouts"] = mine;
                    state.selectTimeoutsTold += mine;
                }
                told.emplace_back(k, std::move(finding), event);
            }
            state.untold.clear();
            progress.push_back(state.progress);
        }
    }
    for (auto& [k, finding, event] : told) {
        if (finding.id != "waiting" && watch.kernelLines) {
            const double at = start + finding.facts.value("at", 0.0);
            const double to = at + finding.facts.value("seconds", 0.0) + 1;
            finding.facts["kernel"] = watch.kernelLines(k, at - 1, to);
        }
        if (watch.line) passThrough(diverted, watch.line(k, finding));
        if (event) events[k].push_back(std::move(finding));
    }
    advance(progress, now - start);
    if (watch.progress) {
        // Asked of the terminal the line goes to, not of the pipe standard error is diverted to.
        passThrough(diverted, watch.progress(progress, divertedColumns(diverted)));
    }
}

}  // namespace

std::vector<LongReadRecord> runLongRead(const std::vector<LongReadCamera>& cameras,
                                        const LongReadLimits& limits, const LongReadWorld& world,
                                        const LongReadWatch& watch) {
    LongReadShared shared;
    shared.cameras.resize(cameras.size());
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        shared.cameras[k].index = cameras[k].deviceIndex;
        shared.cameras[k].progress.device = cameras[k].deviceIndex;
        shared.cameras[k].progress.totalSeconds = limits.seconds;
        shared.cameras[k].progress.stallAfterSeconds = stallThreshold(cameras[k].trialFps);
    }
    // OpenCV's warnings (a read's "select() timeout") are what a program's log shows: they are
    // let through to be counted, unless the user chose OpenCV's level.
    using cv::utils::logging::LogLevel;
    const bool raise = !openCvLogAsked();
    const LogLevel before = raise ? cv::utils::logging::setLogLevel(LogLevel::LOG_LEVEL_WARNING)
                                  : cv::utils::logging::getLogLevel();
    DivertedErrors diverted = divertStandardError();
    // The tool's memory, one process's for all its cameras: asked once at the start and the end.
    std::optional<long long> memoryStart;
    if (world.memoryKb) memoryStart = world.memoryKb();
    const double start = world.now();
    std::vector<Findings> events(cameras.size());
    std::vector<std::thread> readers;
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        readers.emplace_back([&, k] {
            onCameraThread([&] { readCameraOn(cameras[k], limits, world, shared, k, start); });
        });
    }
    // Ctrl+C and SIGTERM go to a reader, whose wait for a frame they cut short.
    steerStopSignalsAway(true);
    const auto finished = [&] {
        return std::all_of(shared.cameras.begin(), shared.cameras.end(),
                           [](const LongReadState& state) { return state.progress.finished; });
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
        tellUntold(shared, watch, diverted, start, world.now(), events);
        if (done) break;
        // Sent each turn until the readers end: one sent before a reader began its wait would
        // not have cut it short.
        if (world.stopAsked && world.stopAsked() && world.interrupt) {
            for (std::size_t k = 0; k < readers.size(); ++k) {
                bool finished = false;
                {
                    const std::lock_guard<std::mutex> hold(shared.lock);
                    finished = shared.cameras[k].progress.finished;
                }
                if (!finished) world.interrupt(readers[k]);
            }
        }
    }
    for (std::thread& reader : readers) reader.join();
    std::optional<long long> memoryEnd;
    if (world.memoryKb) memoryEnd = world.memoryKb();
    steerStopSignalsAway(false);
    sortLines(shared, diverted);
    tellUntold(shared, watch, diverted, start, world.now(), events);
    passThrough(diverted, restoreStandardError(diverted));
    if (raise) cv::utils::logging::setLogLevel(before);
    std::vector<LongReadRecord> records;
    for (std::size_t k = 0; k < shared.cameras.size(); ++k) {
        LongReadState& state = shared.cameras[k];
        state.record.events = std::move(events[k]);
        state.record.memoryStartKb = memoryStart;
        state.record.memoryEndKb = memoryEnd;
        state.record.selectTimeouts = state.selectTimeouts;
        state.record.otherWarnings = state.otherWarnings;
        state.record.firstWarning = state.firstWarning;
        records.push_back(std::move(state.record));
    }
    return records;
}
