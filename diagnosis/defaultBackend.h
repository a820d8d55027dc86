// What a program gets that opens a camera without naming a back end, in findings.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"

// Why a built-in back end did not open a camera, in its own words, asked of it again.
struct BackendRefusal {
    bool started = false;  // asked again, it started: the failure did not repeat
    std::string element;   // what reported the error: "v4l2src0"
    std::string message;   // "Internal data stream error."
    std::string detail;    // the last line of its details: "streaming stopped, reason ..."
    std::string cause;     // "format", "busy", "missing-plugin"; empty when not known
};

// "default.passed-over": why OpenCV went past its camera back end `backend` ("GSTREAMER") to
// `chosen` for camera `deviceIndex`: not built in (`builtIn` false, and no plugin of it opened
// the camera), what it lacks where the platform can tell, or what it said when asked again
// (`refusal`; `cameraFormat` is the format the trial read the camera in).
Finding passedOver(const std::string& backend, bool builtIn, const std::string& chosen,
                   int deviceIndex, const std::optional<BackendRefusal>& refusal = std::nullopt,
                   const std::string& cameraFormat = {});

// Whether `backend` is built in and has all it needs here, so that asking it again why it did
// not open a camera can tell more than that.
bool worthAskingAgain(const std::string& backend);

// Asks the built-in back end `backend` again, within `limit`, why it did not open camera
// `deviceIndex`, by starting what it starts for a camera; none where the platform cannot ask
// it, or it gave no answer in time.
std::optional<BackendRefusal> askWhyRefused(const std::string& backend, int deviceIndex,
                                            std::chrono::milliseconds limit);

// A piece a built-in back end needs to read cameras, and the package that has it.
struct MissingPiece {
    std::string piece;    // "v4l2src"
    std::string package;  // "gstreamer1.0-plugins-good"
};

// What the built-in back end `backend` lacks here to read cameras; none where the platform
// cannot tell.
std::optional<MissingPiece> whatBackendLacks(const std::string& backend);

// "default.backend" from what reading camera `deviceIndex` without a back end named gave,
// beside what the trial read through `trialBackend`; "default.not-opened" when no back end
// opened it, `tried` naming those OpenCV has. `origin` says whose OpenCV it is ("debian").
// `refusal` is what the back end that opened it but gave no frame said when asked again;
// `trialType` is the OpenCV type of the trial's frames, where it read some.
Finding defaultBackendRead(int deviceIndex, const std::string& origin, const ModeRead& read,
                           const std::vector<std::string>& tried, const std::string& trialBackend,
                           const TakenFormat& taken, double trialFps,
                           const std::optional<BackendRefusal>& refusal = std::nullopt,
                           int trialType = -1);
