// Why a camera could not be opened or started, asked of the platform after OpenCV failed.
#pragma once

#include <optional>
#include <string>

#include "diagnosis/finding.h"

// Why camera `deviceIndex` could not be opened, or opened but delivered no frame, with what
// the user can do; none when the platform cannot tell. Asked only after OpenCV has failed and
// let go of the camera.
Findings whyNotOpened(int deviceIndex);

// Why camera `deviceIndex` stopped delivering after `frames` frames, where the platform can
// tell more than that it stopped; none otherwise. Asked once OpenCV has let go of it.
Findings whyFramesStopped(int deviceIndex, int frames);

// The label of camera `deviceIndex` when it is a virtual camera that a program feeds (its
// still picture is that program's); none for any other camera.
std::optional<std::string> virtualCameraName(int deviceIndex);
