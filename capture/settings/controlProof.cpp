// Proves settings through OpenCV one at a time, and puts each back whatever happens.
#include "capture/settings/controlProof.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <opencv2/videoio.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/settings/controlGuard.h"
#include "diagnosis/waiting.h"

namespace {

// OpenCV's V4L2 back end keeps four buffers queued: frames past them show a new setting.
constexpr int framesPastQueue = 6;
// What one setting's proof may take, and the camera's opening.
constexpr std::chrono::seconds perSetting{4};
constexpr std::chrono::seconds opening{10};

// Reads `count` frames and returns the figure of the last one read, when it has one, and that
// frame in `picture`; calls `afterEach` after every frame.
std::optional<double> readFigure(cv::VideoCapture& camera, int count, const std::string& figure,
                                 const std::function<void()>& afterEach = {},
                                 cv::Mat* picture = nullptr) {
    cv::Mat frame;
    std::optional<double> last;
    for (int i = 0; i < count; ++i) {
        if (!camera.grab() || !camera.retrieve(frame) || frame.empty()) break;
        if (afterEach) afterEach();
        if (!figure.empty()) last = pictureFigure(frame, figure);
    }
    if (picture != nullptr && last) frame.copyTo(*picture);
    return last;
}

long long valueNow(cv::VideoCapture& camera, const CameraControl& control) {
    const double now = camera.get(control.property);
    // -1 is OpenCV's "not there" as well as a value: the driver's own answer decides.
    if (now == -1 && control.value && *control.value != -1) return *control.value;
    return std::llround(now);
}

// Puts `control` back to the proof's original value through OpenCV, and outside it when
// OpenCV did not; a setting an automatic control owns counts as back once written.
void putBack(cv::VideoCapture& camera, const CameraControl& control, ControlProof& proof,
             const ControlHooks& hooks) {
    const bool written = camera.set(control.property, static_cast<double>(proof.original));
    proof.restoredValue = camera.get(control.property);
    proof.restored =
        std::llround(proof.restoredValue) == proof.original || (control.changesByItself && written);
    if (!proof.restored && hooks.restore && hooks.restore()) {
        proof.restoredValue = camera.get(control.property);
        proof.restored = std::llround(proof.restoredValue) == proof.original;
    }
    if (hooks.release) hooks.release();
}

ControlProof proveOne(cv::VideoCapture& camera, const CameraControl& control,
                      const ControlHooks& hooks) {
    ControlProof proof;
    proof.property = control.property;
    proof.original = valueNow(camera, control);
    if (ownedByItsAutomatic(control)) {
        // Its value reads the automatic owner's; a write would only change the value kept for
        // when the owner is off, which no one can read back. It is watched, not written.
        proof.asked = proof.original;
        proof.readBack = static_cast<double>(proof.original);
        readFigure(camera, framesPastQueue, "",
                   [&] { proof.readings.push_back(camera.get(control.property)); });
        proof.restored = true;
        proof.restoredValue = static_cast<double>(proof.original);
        return proof;
    }
    proof.figureBefore =
        readFigure(camera, framesPastQueue, control.figure, {}, &proof.pictureBefore);
    if (hooks.guard) hooks.guard(control, proof.original);
    try {
        proof.asked = proofValue(control, proof.original);
        proof.setAccepted = camera.set(control.property, static_cast<double>(proof.asked));
        proof.readBack = camera.get(control.property);
        if (!proof.setAccepted && hooks.refusal) {
            proof.error = hooks.refusal(control, proof.original);
        }
        proof.figureAfter = readFigure(
            camera, framesPastQueue, control.figure,
            [&] { proof.readings.push_back(camera.get(control.property)); }, &proof.pictureAfter);
    } catch (...) {
        putBack(camera, control, proof, hooks);
        throw;
    }
    putBack(camera, control, proof, hooks);
    return proof;
}

const CameraControl* withProperty(const std::vector<CameraControl>& controls, int property) {
    for (const CameraControl& control : controls) {
        if (control.property == property && provable(control)) return &control;
    }
    return nullptr;
}

// The value of automatic exposure's menu that means manual: its entry named so, else 1.
long long manualValue(const CameraControl& automatic) {
    for (const MenuEntry& entry : automatic.menu) {
        if (entry.name.find("Manual") != std::string::npos) return entry.value;
    }
    return 1;
}

// Automatic exposure and its time, proven as a user meets them: the time while automatic,
// then manual, the time again, and both put back, newest first.
void proveExposure(cv::VideoCapture& camera, const CameraControl& automatic,
                   const CameraControl& time, const ControlHooks& hooks, int deviceIndex,
                   const std::function<void(Finding)>& keep,
                   const std::function<void(const CameraControl&, const ControlProof&)>&
                       keepPictures) {
    const ControlProof whileAutomatic = proveOne(camera, time, hooks);
    keep(judgeProof(time, whileAutomatic));

    ControlProof manual;
    manual.property = automatic.property;
    manual.original = valueNow(camera, automatic);
    manual.asked = manualValue(automatic);
    if (hooks.guard) hooks.guard(automatic, manual.original);
    std::optional<ControlProof> timed;
    try {
        manual.setAccepted = camera.set(automatic.property, static_cast<double>(manual.asked));
        manual.readBack = camera.get(automatic.property);
        if (!manual.setAccepted && hooks.refusal) {
            manual.error = hooks.refusal(automatic, manual.original);
        }
        if (manual.setAccepted) timed = proveOne(camera, time, hooks);
    } catch (...) {
        putBack(camera, automatic, manual, hooks);
        throw;
    }
    putBack(camera, automatic, manual, hooks);
    keep(judgeProof(automatic, manual));
    if (timed) keep(judgeProof(time, *timed));
    // The picture before and after, of the proof that changed it: manual's, else automatic's.
    if (timed && timed->setAccepted) {
        keepPictures(time, *timed);
    } else if (whileAutomatic.setAccepted) {
        keepPictures(time, whileAutomatic);
    }
    for (Finding& answer :
         answerExposure(deviceIndex, automatic, time, whileAutomatic, manual, timed)) {
        keep(std::move(answer));
    }
}

}  // namespace

std::size_t provableCount(const std::vector<CameraControl>& controls) {
    std::size_t count = 0;
    for (const CameraControl& control : controls) count += provable(control) ? 1 : 0;
    return count;
}

std::chrono::milliseconds proofLimit(std::size_t count) {
    // The exposure sequence proves its time twice.
    return opening + perSetting * (count + 1);
}

ControlHooks platformControlHooks(int deviceIndex) {
    ControlHooks hooks;
    hooks.guard = [deviceIndex](const CameraControl& control, long long original) {
        guardControl(deviceIndex, control, original);
    };
    hooks.restore = restoreGuardedControls;
    hooks.release = releaseControlGuard;
    hooks.refusal = [deviceIndex](const CameraControl& control, long long value) {
        return refusalOf(deviceIndex, control, value);
    };
    return hooks;
}

ControlProofs proveControls(int deviceIndex, const std::vector<CameraControl>& controls,
                            const CameraOpener& open, const ControlHooks& hooks,
                            std::chrono::milliseconds limit) {
    // Shared with the proofs' thread, which may outlive the deadline.
    struct Shared {
        std::mutex lock;
        Findings findings;
        std::vector<ProofPictures> pictures;
    };
    auto shared = std::make_shared<Shared>();
    const auto keep = [shared](Finding finding) {
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->findings.push_back(std::move(finding));
    };
    const auto keepPictures = [shared](const CameraControl& control, const ControlProof& proof) {
        if (proof.pictureBefore.empty() || proof.pictureAfter.empty()) return;
        const std::lock_guard<std::mutex> hold(shared->lock);
        shared->pictures.push_back({control.name, proof.pictureBefore, proof.pictureAfter});
    };
    const bool finished = finishWithin(limit, [=] {
        onCameraThread([&] {
            const std::shared_ptr<cv::VideoCapture> camera = open(deviceIndex, cameraApi());
            if (!camera || !camera->isOpened()) {
                Finding closed{"controls.not-opened"};
                closed.facts["device"] = deviceIndex;
                keep(closed);
                return;
            }
            readFigure(*camera, framesPastQueue, "");  // the stream runs before anything is set
            const CameraControl* automatic = withProperty(controls, cv::CAP_PROP_AUTO_EXPOSURE);
            const CameraControl* time = withProperty(controls, cv::CAP_PROP_EXPOSURE);
            const bool exposurePair = automatic != nullptr && time != nullptr;
            try {
                for (const CameraControl& control : controls) {
                    if (!provable(control)) continue;
                    if (exposurePair && (&control == automatic || &control == time)) continue;
                    const ControlProof proof = proveOne(*camera, control, hooks);
                    keepPictures(control, proof);
                    keep(judgeProof(control, proof));
                }
                if (exposurePair) {
                    proveExposure(*camera, *automatic, *time, hooks, deviceIndex, keep,
                                  keepPictures);
                }
            } catch (const std::exception& error) {
                // A put-back that raised too leaves its setting guarded: write it back here.
                if (hooks.restore) hooks.restore();
                Finding failed{"controls.error"};
                failed.facts["error"] = error.what();
                keep(failed);
            }
            camera->release();
        });
    });
    ControlProofs proofs;
    if (!finished) {
        // The proof under way still holds its setting changed: put it back from here.
        if (hooks.restore) hooks.restore();
        proofs.finished = false;
    }
    const std::lock_guard<std::mutex> hold(shared->lock);
    proofs.findings = shared->findings;
    proofs.pictures = shared->pictures;
    return proofs;
}

CameraSettings readCameraSettings(int deviceIndex, const Tell& tell) {
    CameraSettings settings;
    const auto keep = [&](Finding finding) {
        tell(finding);
        settings.findings.push_back(std::move(finding));
    };
    std::optional<std::vector<CameraControl>> controls = cameraControls(deviceIndex);
    if (!controls) return settings;
    settings.opened = true;
    settings.controls = std::move(*controls);
    if (std::optional<Finding> none =
            noExposure(deviceIndex, backendNameOf(cameraApi()), settings.controls)) {
        keep(*none);
    }
    const std::size_t count = provableCount(settings.controls);
    if (count == 0) return settings;
    const std::chrono::milliseconds limit = proofLimit(count);
    keep(waitingFor("controls", deviceIndex, limit.count() / 1000.0, static_cast<int>(count)));
    ControlProofs proofs = proveControls(deviceIndex, settings.controls, openCamera,
                                         platformControlHooks(deviceIndex), limit);
    for (Finding& finding : proofs.findings) keep(std::move(finding));
    settings.pictures = std::move(proofs.pictures);
    settings.finished = proofs.finished;
    return settings;
}
