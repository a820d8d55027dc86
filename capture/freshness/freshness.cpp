// Reads a camera at a program's pace, as it comes and with each remedy, within a bound.
#include "capture/freshness/freshness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <opencv2/videoio.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/pipelineAges.h"
#include "diagnosis/gstreamerPipeline.h"
#include "diagnosis/waiting.h"

namespace {

// Opening a camera and starting its stream, allowed for in the bound.
constexpr double openingSeconds = 1;
// The proof that OpenCV opens a pipeline and delivers from it: a moment's read.
constexpr double proofSeconds = 0.5;
// A read may outlast its window by this much (a slow start) before the tool stops waiting.
constexpr double lateSeconds = 10;

// One read of the plan: how it reads and how long.
struct PlannedRead {
    std::string remedy;
    bool defaultBackend = false;  // as cv::VideoCapture(k) reads the camera
};

// Frames are taken for three times the work at least, so that the queue has filled and a few
// frames are measured after it.
double windowFor(double workMs, double shortest) { return std::max(shortest, 3 * workMs / 1000); }

// `work` on a camera thread, waited for only so long; none when it did not end in time.
std::optional<PaceRead> within(double seconds, const std::function<PaceRead()>& work) {
    auto read = std::make_shared<PaceRead>();
    const auto limit = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    if (!finishWithin(limit, [read, work] { onCameraThread([&] { *read = work(); }); })) {
        return std::nullopt;
    }
    return *read;
}

// Whether programs read the camera through GStreamer, whose pipelines are read here too.
bool throughGStreamer(const FreshnessCamera& camera) {
    return camera.programBackend == "GSTREAMER" && !camera.node.empty();
}

// The time a read's frames are taken for, and which reads fit in the bound.
struct Plan {
    std::vector<PlannedRead> reads;
    std::vector<PlannedRead> leftOut;
    double windowSeconds = 0;  // frames are taken for this long after the first
    double seconds = 0;        // the bound said first
};

// What a read costs beyond its frames' window: the opening, and for the dropping pipeline the
// proof that OpenCV opens it.
double overheadOf(const PlannedRead& read) {
    return openingSeconds + (read.remedy == remedies::appsinkDrop ? proofSeconds + 1 : 0);
}

// The reads of the plan, in the order they are worth: the trial's back end first, then at a long
// work (a second or more, where one buffer holds a frame as old as the work) grabbing ahead and
// a thread before one buffer. As many fit in the bound as take two frames each (one work
// between them); each takes three times the work where the bound has room for it. The bound is
// 20 s, or four reads of two frames where the work is longer; those beyond it are left out.
Plan planReads(const FreshnessCamera& camera, const FreshnessWorld& world, double workMs) {
    const bool longWork = workMs >= 1000;
    std::vector<PlannedRead> wanted = {{remedies::asItComes, false}};
    if (longWork) {
        wanted.push_back({remedies::grabAhead, false});
        wanted.push_back({remedies::readerThread, false});
        wanted.push_back({remedies::bufferOne, false});
    } else {
        wanted.push_back({remedies::bufferOne, false});
        wanted.push_back({remedies::readerThread, false});
        wanted.push_back({remedies::grabAhead, false});
    }
    if (!camera.programBackend.empty() && camera.programBackend != backendNameOf(camera.api)) {
        wanted.push_back({remedies::asItComes, true});
        if (throughGStreamer(camera)) {
            wanted.push_back({remedies::appsinkDrop, true});
        } else {
            wanted.push_back({remedies::bufferOne, true});
        }
    }
    Plan plan;
    // Two frames a read at least: the first as the stream starts, the next after one work.
    const double shortest = workMs / 1000 + 0.1;
    const double preferred = std::max(world.shortestWindowSeconds, 3 * workMs / 1000);
    const double bound =
        std::max(freshnessBudgetSeconds, 4 * (overheadOf(wanted.front()) + shortest));
    double overheads = 0;
    for (const PlannedRead& read : wanted) {
        const double more = overheadOf(read);
        const double count = static_cast<double>(plan.reads.size() + 1);
        if (!plan.reads.empty() && overheads + more + count * shortest > bound + 1e-9) {
            plan.leftOut.push_back(read);
            continue;
        }
        plan.reads.push_back(read);
        overheads += more;
    }
    const double count = static_cast<double>(plan.reads.size());
    plan.windowSeconds = std::clamp((bound - overheads) / count, shortest, preferred);
    // A read ends with a frame after a whole work: its window is whole works long.
    if (workMs > 0) {
        const double work = workMs / 1000;
        plan.windowSeconds = work * std::max(1.0, std::floor(plan.windowSeconds / work));
    }
    plan.seconds = std::min(bound, overheads + count * plan.windowSeconds);
    return plan;
}

PaceRead readOne(const PlannedRead& planned, const FreshnessCamera& camera,
                 const FreshnessWorld& world, const PacePlan& plan, bool* finished) {
    const double limit = plan.seconds + plan.workMs / 1000 + lateSeconds;
    std::optional<PaceRead> read;
    if (!planned.defaultBackend) {
        read = within(limit, [world, camera, plan] {
            return readAtPace(world.open, camera.deviceIndex, camera.api, camera.mode, plan);
        });
    } else if (!throughGStreamer(camera)) {
        read = within(limit, [world, camera, plan] {
            return readAtPace(world.open, camera.deviceIndex, cv::CAP_ANY, std::nullopt, plan);
        });
    } else {
        // OpenCV's GStreamer back end does not tell a frame's own time: the pipeline is read
        // for its ages as OpenCV sets it up, and OpenCV is asked to open it and deliver.
        const std::string pipeline = planned.remedy == remedies::appsinkDrop
                                         ? droppingPipeline(camera.node, camera.taken)
                                         : openCvDefaultPipeline(camera.node);
        std::optional<PaceRead> proof;
        if (planned.remedy == remedies::appsinkDrop && world.openPipeline) {
            PacePlan brief = plan;
            brief.seconds = proofSeconds;
            proof = within(limit, [world, pipeline, brief] {
                return readPipelineAtPace(world.openPipeline, pipeline, brief);
            });
            if (!proof) {
                *finished = false;
                PaceRead late;
                late.finished = false;
                late.backend = "GSTREAMER";
                late.remedy = planned.remedy;
                late.pipeline = pipeline;
                return late;
            }
        }
        if (!proof || proof->opened) {
            read = within(limit, [world, pipeline, plan]() -> PaceRead {
                std::optional<PaceRead> aged =
                    world.pipelineAges
                        ? world.pipelineAges(withOpenCvCaps(pipeline), plan.workMs, plan.seconds)
                        : std::nullopt;
                return aged ? *aged : PaceRead{};
            });
        } else {
            read = proof;
            read->frames.clear();
            // OpenCV says nothing of why: GStreamer, running the pipeline itself, says it.
            if (read->error.empty() && world.pipelineAges) {
                if (const std::optional<PaceRead> asked =
                        world.pipelineAges(withOpenCvCaps(pipeline), plan.workMs, 0)) {
                    read->error = asked->error;
                }
            }
        }
        if (read) {
            read->pipeline = pipeline;
            if (proof && !proof->opened && read->error.empty()) read->error = proof->error;
            if (proof) read->opened = read->opened && proof->opened;
        }
    }
    if (!read) {
        *finished = false;
        PaceRead late;
        late.finished = false;
        return late;
    }
    // A camera not opened with no back end named is told by the back end programs got.
    if (planned.defaultBackend && !read->opened) read->backend = camera.programBackend;
    return *read;
}

}  // namespace

FreshnessCamera freshnessCamera(int deviceIndex, const std::optional<CameraMode>& mode,
                                const TakenFormat& taken) {
    FreshnessCamera camera;
    camera.deviceIndex = deviceIndex;
    camera.api = cameraApi();
    camera.mode = mode;
    camera.taken = CameraMode{taken.size, taken.fourcc, taken.fps, true};
    camera.periodMs = taken.fps > 0 ? 1000 / taken.fps : 0;
    camera.node = cameraNode(deviceIndex);
    return camera;
}

FreshnessWorld realFreshnessWorld() {
    FreshnessWorld world;
    world.open = openCamera;
    world.openPipeline = [](const std::string& pipeline) {
        return std::make_shared<cv::VideoCapture>(pipeline, cv::CAP_GSTREAMER);
    };
    world.pipelineAges = readPipelineAges;
    return world;
}

Freshness readForFreshness(const FreshnessCamera& camera, double workMs,
                           const FreshnessWorld& world, const Tell& tell) {
    Freshness freshness;
    freshness.workMs = workMs;
    freshness.periodMs = camera.periodMs;
    const Plan chosen = planReads(camera, world, workMs);
    const std::vector<PlannedRead>& planned = chosen.reads;
    Finding waiting = waitingFor("fresh", camera.deviceIndex, std::ceil(chosen.seconds));
    waiting.facts["workMs"] = workMs;
    waiting.facts["reads"] = planned.size();
    freshness.findings.push_back(waiting);
    tell(std::move(waiting));
    if (!chosen.leftOut.empty()) {
        Finding left{"fresh.left-out"};
        left.facts["device"] = camera.deviceIndex;
        left.facts["workMs"] = workMs;
        left.facts["seconds"] = std::ceil(chosen.seconds);
        left.facts["reads"] = Facts::array();
        for (const PlannedRead& read : chosen.leftOut) {
            left.facts["reads"].push_back(
                {{"remedy", read.remedy},
                 {"backend",
                  read.defaultBackend ? camera.programBackend : backendNameOf(camera.api)}});
        }
        freshness.findings.push_back(left);
        tell(std::move(left));
    }

    PacePlan plan;
    plan.workMs = workMs;
    // A frame taken once the window has gone is the last: the window ends a little before the
    // last work's end, so that a read of two frames takes one work.
    plan.seconds = std::max(0.0, chosen.windowSeconds - 0.05);
    for (const PlannedRead& read : planned) {
        plan.remedy = read.remedy;
        if (read.remedy == remedies::grabAhead) {
            // The queue's length the driver granted, read as it comes, and one more.
            const double buffers = freshness.reads.empty() ? -1 : freshness.reads.front().buffers;
            if (buffers <= 0) continue;
            plan.grabs = static_cast<int>(buffers) + 1;
        }
        // Without the frames' own times, what a remedy gives cannot be told: only what the
        // back end answers to the buffer's size is asked.
        if ((read.remedy == remedies::readerThread || read.remedy == remedies::grabAhead) &&
            (freshness.reads.empty() || ageFigures(freshness.reads.front(), 0).medianMs < 0)) {
            continue;
        }
        bool finished = true;
        PaceRead done = readOne(read, camera, world, plan, &finished);
        if (done.backend.empty()) {
            done.backend = read.defaultBackend ? camera.programBackend : backendNameOf(camera.api);
        }
        if (done.remedy.empty()) done.remedy = read.remedy;
        freshness.reads.push_back(std::move(done));
        // A read still under way holds the camera: nothing more is read.
        if (!finished) break;
    }
    // The lines open the camera as the trial did: in the mode it asked for, if one.
    Facts opening = Facts::object();
    if (camera.mode) {
        opening["mode"] = modeFacts(*camera.mode);
        opening["order"] = modePropertyNames();
    }
    for (Finding& finding :
         judgeFreshness(camera.deviceIndex, workMs, camera.periodMs, freshness.reads, opening)) {
        freshness.findings.push_back(finding);
        tell(std::move(finding));
    }
    for (const PaceRead& read : freshness.reads) {
        if (std::optional<Finding> output =
                judgeLibraryMessages(read.library, camera.deviceIndex, "fresh")) {
            freshness.findings.push_back(*output);
            tell(std::move(*output));
        }
    }
    return freshness;
}

std::optional<Finding> proveBufferOne(const FreshnessCamera& camera, double trialAgeMs,
                                      double workMs, const CameraOpener& open, const Tell& tell) {
    PacePlan plan;
    plan.remedy = remedies::bufferOne;
    plan.workMs = workMs;
    plan.seconds = windowFor(workMs, FreshnessWorld().shortestWindowSeconds);
    const double limit = plan.seconds + workMs / 1000 + lateSeconds;
    Finding waiting =
        waitingFor("buffer-one", camera.deviceIndex, std::ceil(openingSeconds + plan.seconds));
    waiting.facts["workMs"] = workMs;
    tell(std::move(waiting));
    const std::optional<PaceRead> read = within(limit, [open, camera, plan] {
        return readAtPace(open, camera.deviceIndex, camera.api, camera.mode, plan);
    });
    if (!read) return std::nullopt;
    return bufferOneProof(camera.deviceIndex, trialAgeMs, workMs, camera.periodMs, *read);
}
