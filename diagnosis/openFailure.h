// Why a camera could not be opened or started, asked of the platform after OpenCV failed.
#pragma once

#include "diagnosis/finding.h"

// Why camera `deviceIndex` could not be opened, or opened but delivered no frame, with what
// the user can do; none when the platform cannot tell. Asked only after OpenCV has failed and
// let go of the camera.
Findings whyNotOpened(int deviceIndex);
