// Cameras named on the command line by a path that stays the same, turned into their numbers.
#pragma once

#include <functional>
#include <string>

#include "app/arguments.h"
#include "devices/cameraName.h"
#include "diagnosis/finding.h"

using CameraResolver = std::function<CameraName(const std::string& name)>;

// `arguments` with each camera of --device or --controls named by a path replaced by the
// number it leads to, each told in `named`; bad usage when a name is no camera, or leads to a
// camera given already.
Arguments resolveCameraNames(Arguments arguments, const CameraResolver& resolve, Findings* named);
