// After the trial, a camera that is not a colour one read as a program would read it: as
// OpenCV converts its frames by default, then with the conversion off.
#pragma once

#include <chrono>
#include <optional>

#include "capture/modeRead.h"
#include "diagnosis/cameraKind.h"

// How long the read may take before the tool stops waiting for it.
constexpr std::chrono::seconds ownValuesLimit{10};

// Opens camera `deviceIndex` through `api`, asks for `mode` when there is one, reads a frame,
// sets CAP_PROP_CONVERT_RGB to 0 and reads a few more, then releases the camera; within
// `limit`. What the library raises ends the read and is kept in the result.
OwnValuesRead readOwnValues(const CameraOpener& open, int deviceIndex, int api,
                            const std::optional<CameraMode>& mode,
                            std::chrono::milliseconds limit = ownValuesLimit);
