// What a program gets that opens a camera without naming a back end, in findings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"

// "default.passed-over": why OpenCV went past its camera back end `backend` ("GSTREAMER") to
// `chosen` for camera `deviceIndex`: not built in (`builtIn` false, and no plugin of it opened
// the camera), or what it lacks where the platform can tell.
Finding passedOver(const std::string& backend, bool builtIn, const std::string& chosen,
                   int deviceIndex);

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
Finding defaultBackendRead(int deviceIndex, const std::string& origin, const ModeRead& read,
                           const std::vector<std::string>& tried, const std::string& trialBackend,
                           const TakenFormat& taken, double trialFps);
