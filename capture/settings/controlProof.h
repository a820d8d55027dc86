// Proves a camera's settings through OpenCV: each set to another value, read back, seen in the
// picture, and put back.
#pragma once

#include <chrono>
#include <vector>

#include "capture/modeRead.h"
#include "diagnosis/cameraControls.h"
#include "diagnosis/finding.h"

// A setting whose proof the picture showed: the last frame before it was set and after.
struct ProofPictures {
    std::string control;  // as the driver names it
    cv::Mat before;
    cv::Mat after;
};

// What the proofs of one camera found: one "controls.proof" a setting tried, in the order of
// `controls`, then "controls.exposure" where the camera has automatic exposure, and
// "controls.not-opened" when the camera could not be opened.
struct ControlProofs {
    Findings findings;
    std::vector<ProofPictures> pictures;  // in the order proven
    bool finished = true;  // false when the proofs passed their deadline
};

// How the proofs reach the camera's driver outside OpenCV: to put a setting back and to ask why
// a write was refused (the platform's own, or a test's).
struct ControlHooks {
    std::function<void(const CameraControl&, long long original)> guard;
    std::function<bool()> restore;
    std::function<void()> release;
    std::function<int(const CameraControl&, long long value)> refusal;
};

// The hooks of the real camera `deviceIndex`.
ControlHooks platformControlHooks(int deviceIndex);

// Opens camera `deviceIndex` through the tool's back end and proves each of `controls` that
// `provable` accepts, one at a time; automatic exposure and its time as one sequence. Every
// value is put back whatever becomes of a proof: through OpenCV, and through `hooks` when
// OpenCV did not, the proof raised, or the deadline passed.
ControlProofs proveControls(int deviceIndex, const std::vector<CameraControl>& controls,
                            const CameraOpener& open, const ControlHooks& hooks,
                            std::chrono::milliseconds limit);

// The proofs' whole deadline for `count` settings.
std::chrono::milliseconds proofLimit(std::size_t count);

// How many of `controls` the proofs try.
std::size_t provableCount(const std::vector<CameraControl>& controls);

// A camera's settings, read and proven.
struct CameraSettings {
    bool opened = false;  // its driver could be asked
    std::vector<CameraControl> controls;
    Findings findings;  // what was said on the way: the waiting line, each proof, the answers
    std::vector<ProofPictures> pictures;  // the settings the picture proved, before and after
    bool finished = true;
};

// Reads camera `deviceIndex`'s settings, says what it is about to prove and how long it may
// take, proves them through OpenCV and puts each back; tells each finding as it comes.
CameraSettings readCameraSettings(int deviceIndex, const Tell& tell);
