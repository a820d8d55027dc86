// Reads the camera again after the trial: OpenCV's default back end, then the modes it offers.
#include "capture/readAgain/readAgain.h"

#include <algorithm>
#include <memory>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/errorDiversion.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/defaultBackend.h"
#include "diagnosis/mediaFoundation.h"
#include "diagnosis/waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(std::chrono::milliseconds limit) { return limit.count() / 1000.0; }

// `readCamera` on a thread of its own, waited for until `limit`.
ModeRead readWithin(std::chrono::milliseconds limit, const CameraOpener& open, int deviceIndex,
                    int api, const std::optional<CameraMode>& mode) {
    return readWithinLimit<ModeRead>(
        limit, [open, deviceIndex, api, mode] { return readCamera(open, deviceIndex, api, mode); });
}

// The library's lines a read left that the tool does not know, in one line.
void tellLibraryOutput(const LibraryMessages& library, int deviceIndex, const std::string& step,
                       const Tell& tell) {
    if (std::optional<Finding> output = judgeLibraryMessages(library, deviceIndex, step)) {
        tell(std::move(*output));
    }
}

// What a back end said when asked again, and what libraries wrote meanwhile.
struct AskedAgain {
    bool finished = true;  // false when the answer did not come in time: it may hold the camera
    std::optional<BackendRefusal> refusal;
    LibraryMessages library;
};

// Asks back end `backend` again why it did not open the camera, within what is left of `limit`.
AskedAgain askAgainWithin(const RefusalAsker& askWhy, Clock::time_point start,
                          std::chrono::milliseconds limit, const std::string& backend,
                          int deviceIndex) {
    const auto left =
        limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (left <= std::chrono::milliseconds(0)) return {};
    // The back end's own wait ends a second before the tool stops waiting for it.
    const auto ownWait = std::max(left - std::chrono::seconds(1), std::chrono::milliseconds(0));
    auto asked = std::make_shared<AskedAgain>();
    if (!finishWithin(left, [askWhy, asked, backend, deviceIndex, ownWait] {
            DivertedErrors diverted = divertStandardError();
            asked->refusal = askWhy(backend, deviceIndex, ownWait);
            passThrough(diverted, sortLibraryOutput(asked->library, restoreStandardError(diverted),
                                                    openCvLogAsked()));
        })) {
        AskedAgain late;
        late.finished = false;
        return late;
    }
    return *asked;
}

// Media Foundation opened the camera slowly (`first`): it is opened again with its hardware
// transforms off, as the variable that turns them off is read at each open. False when that
// read did not end in time and still holds the camera.
bool tellWithoutHardwareTransforms(const TrialRead& trial, const CameraOpener& open,
                                   const ModeRead& first, const Tell& tell,
                                   const ReadLimits& limits) {
    Finding waiting =
        waitingFor("msmf-reopen", trial.deviceIndex, secondsOf(limits.defaultBackend));
    waiting.facts["openSeconds"] = first.openSeconds;
    waiting.facts["variable"] = hardwareTransformsVariable;
    tell(std::move(waiting));
    const std::optional<std::string> before = setEnvironment(hardwareTransformsVariable, "0");
    const ModeRead again =
        readWithin(limits.defaultBackend, open, trial.deviceIndex, cv::CAP_MSMF, std::nullopt);
    setEnvironment(hardwareTransformsVariable, before);
    for (Finding& finding : withoutHardwareTransforms(
             trial.deviceIndex, first, again, trial.backend, secondsOf(limits.defaultBackend))) {
        tell(std::move(finding));
    }
    tellLibraryOutput(again.library, trial.deviceIndex, "default-backend", tell);
    return again.finished;
}

// What the default back end's read gave the steps after it.
struct DefaultReadEnd {
    bool finished = true;  // false when the read did not end in time and still holds the camera
    std::optional<DefaultRead> read;  // where it opened the camera
};

// What a program that names no back end gets.
DefaultReadEnd tellDefaultBackend(const TrialRead& trial, const CameraOpener& open,
                                  const std::vector<int>& camerasIn, const Tell& tell,
                                  const ReadLimits& limits, const RefusalAsker& askWhy) {
    if (camerasIn.empty() || backendNameOf(camerasIn.front()) == trial.backend) return {};
    tell(waitingFor("default-backend", trial.deviceIndex, secondsOf(limits.defaultBackend)));
    const Clock::time_point start = Clock::now();
    const ModeRead read =
        readWithin(limits.defaultBackend, open, trial.deviceIndex, cv::CAP_ANY, std::nullopt);
    bool finished = read.finished;
    std::vector<std::string> tried;
    for (int api : camerasIn) {
        const std::string name = backendNameOf(api);
        if (read.opened && name == read.backend) break;
        tried.push_back(name);
        if (read.opened) {
            const bool builtIn =
                cv::videoio_registry::isBackendBuiltIn(static_cast<cv::VideoCaptureAPIs>(api));
            // The camera is free again: the back end that refused it is asked why, unless an
            // answer that did not come may still hold it.
            AskedAgain asked;
            if (builtIn && worthAskingAgain(name) && finished) {
                asked =
                    askAgainWithin(askWhy, start, limits.defaultBackend, name, trial.deviceIndex);
            }
            finished = finished && asked.finished;
            tell(passedOver(name, builtIn, read.backend, trial.deviceIndex, asked.refusal,
                            trial.taken.fourcc));
            tellLibraryOutput(asked.library, trial.deviceIndex, "default-backend", tell);
        }
    }
    // A back end may open the camera and give it no frame (GStreamer, when the error of a
    // pipeline that agrees on no format with the camera comes after OpenCV's open returned):
    // it is asked why too, once the camera is free again.
    AskedAgain noFrame;
    if (finished && read.opened && read.frames == 0 && read.backend != trial.backend &&
        worthAskingAgain(read.backend)) {
        noFrame =
            askAgainWithin(askWhy, start, limits.defaultBackend, read.backend, trial.deviceIndex);
        finished = noFrame.finished;
    }
    tell(defaultBackendRead(trial.deviceIndex, openCvOrigin(), read, tried, trial.backend,
                            trial.taken, trial.fps, noFrame.refusal, trial.frameType));
    tellLibraryOutput(read.library, trial.deviceIndex, "default-backend", tell);
    tellLibraryOutput(noFrame.library, trial.deviceIndex, "default-backend", tell);
    if (read.descriptorsLeft > 0) {
        Finding kept{"default.kept-node"};
        kept.facts["device"] = trial.deviceIndex;
        kept.facts["backend"] = read.backend;
        kept.facts["node"] = cameraNode(trial.deviceIndex);
        kept.facts["descriptors"] = read.descriptorsLeft;
        tell(std::move(kept));
    }
    if (finished && read.opened && read.backend == backendNameOf(cv::CAP_MSMF) &&
        read.openSeconds > secondsOf(limits.slowOpen)) {
        finished = tellWithoutHardwareTransforms(trial, open, read, tell, limits);
    }
    DefaultReadEnd end;
    end.finished = finished;
    if (read.opened) end.read = DefaultRead{read.backend, read.frames, read.size, read.fps};
    return end;
}

// The one of `reads` that delivered the most picture a second, at the rate asked or the rate
// read, whichever is lower.
std::optional<std::size_t> bestDelivered(const std::vector<CameraMode>& modes,
                                         const std::vector<ModeRead>& reads) {
    std::optional<std::size_t> best;
    const auto worth = [&](std::size_t i) {
        const double fps = modes[i].fps > 0 ? std::min(modes[i].fps, reads[i].fps) : reads[i].fps;
        return modes[i].size.area() * fps;
    };
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (delivered(modes[i], reads[i]) && (!best || worth(i) > worth(*best))) best = i;
    }
    return best;
}

void tellModes(const TrialRead& trial, const CameraOpener& open, const Tell& tell,
               const ReadLimits& limits) {
    const bool searching = trial.framesRead == 0;
    const std::vector<CameraMode> modes = searching ? modesToSearch(trial.offers, trial.taken)
                                                    : chooseBetterModes(trial.offers, trial.taken);
    if (modes.empty()) return;
    tell(waitingFor(searching ? "mode-search" : "better-modes", trial.deviceIndex,
                    secondsOf(limits.mode) * modes.size(), static_cast<int>(modes.size())));
    std::vector<ModeRead> reads;
    for (const CameraMode& mode : modes) {
        reads.push_back(readWithin(limits.mode, open, trial.deviceIndex, cameraApi(), mode));
        tell(modeTried(mode, reads.back(), trial.taken));
        tellLibraryOutput(reads.back().library, trial.deviceIndex, "mode", tell);
        // A read still under way holds the camera; one that delivered ends a search.
        if (!reads.back().finished || (searching && delivered(mode, reads.back()))) break;
    }
    if (const std::optional<std::size_t> best = bestDelivered(modes, reads)) {
        for (Finding& code :
             modeCode(trial.deviceIndex, trial.backend, modes[*best], modePropertyNames())) {
            tell(std::move(code));
        }
        if (trial.programsReadThroughMediaFoundation) {
            tell(mediaFoundationModes(trial.deviceIndex, modes[*best], trial.backend));
        }
    }
}

}  // namespace

std::optional<DefaultRead> readAgain(const TrialRead& trial, const CameraOpener& open,
                                     const std::vector<int>& camerasIn, const Tell& tell,
                                     const ReadLimits& limits, const RefusalAsker& askWhy) {
    if (trial.failureExplained) return std::nullopt;
    // A camera that gave the trial nothing would keep a back end waiting for its first frame:
    // only its own modes are tried.
    DefaultReadEnd read;
    if (trial.framesRead > 0)
        read = tellDefaultBackend(trial, open, camerasIn, tell, limits, askWhy);
    if (read.finished) tellModes(trial, open, tell, limits);
    return read.read;
}
