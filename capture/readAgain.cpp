// Reads the camera again after the trial: OpenCV's default back end, then the modes it offers.
#include "capture/readAgain.h"

#include <algorithm>
#include <memory>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/defaultBackend.h"
#include "diagnosis/waiting.h"

namespace {

double secondsOf(std::chrono::milliseconds limit) { return limit.count() / 1000.0; }

// `readCamera` on a thread of its own, waited for until `limit`.
ModeRead readWithin(std::chrono::milliseconds limit, const CameraOpener& open, int deviceIndex,
                    int api, const std::optional<CameraMode>& mode) {
    auto read = std::make_shared<ModeRead>();
    const bool finished = finishWithin(limit, [read, open, deviceIndex, api, mode] {
        onCameraThread([&] { *read = readCamera(open, deviceIndex, api, mode); });
    });
    if (!finished) {
        ModeRead late;
        late.finished = false;
        return late;
    }
    return *read;
}

// What a program that names no back end gets; false when the read did not end in time and
// still holds the camera.
bool tellDefaultBackend(const TrialRead& trial, const CameraOpener& open,
                        const std::vector<int>& camerasIn, const Tell& tell,
                        const ReadLimits& limits) {
    if (camerasIn.empty() || backendNameOf(camerasIn.front()) == trial.backend) return true;
    tell(waitingFor("default-backend", trial.deviceIndex, secondsOf(limits.defaultBackend)));
    const ModeRead read =
        readWithin(limits.defaultBackend, open, trial.deviceIndex, cv::CAP_ANY, std::nullopt);
    std::vector<std::string> tried;
    for (int api : camerasIn) {
        const std::string name = backendNameOf(api);
        if (read.opened && name == read.backend) break;
        tried.push_back(name);
        if (read.opened) {
            const bool builtIn =
                cv::videoio_registry::isBackendBuiltIn(static_cast<cv::VideoCaptureAPIs>(api));
            tell(passedOver(name, builtIn, read.backend, trial.deviceIndex));
        }
    }
    tell(defaultBackendRead(trial.deviceIndex, openCvOrigin(), read, tried, trial.backend,
                            trial.taken, trial.fps));
    return read.finished;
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
        // A read still under way holds the camera; one that delivered ends a search.
        if (!reads.back().finished || (searching && delivered(mode, reads.back()))) break;
    }
    if (const std::optional<std::size_t> best = bestDelivered(modes, reads)) {
        std::vector<std::string> order;
        for (int property : modePropertyOrder()) order.push_back(propertyName(property));
        for (Finding& code : modeCode(trial.deviceIndex, trial.backend, modes[*best], order)) {
            tell(std::move(code));
        }
    }
}

}  // namespace

void readAgain(const TrialRead& trial, const CameraOpener& open, const std::vector<int>& camerasIn,
               const Tell& tell, const ReadLimits& limits) {
    if (trial.failureExplained) return;
    // A camera that gave the trial nothing would keep a back end waiting for its first frame:
    // only its own modes are tried.
    if (trial.framesRead > 0 && !tellDefaultBackend(trial, open, camerasIn, tell, limits)) return;
    tellModes(trial, open, tell, limits);
}
