// A DirectShow camera's settings: its processing amplifier and its camera control, as OpenCV's
// DirectShow back end reaches them.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "diagnosis/cameraControls.h"

// Which of the two interfaces a setting belongs to, in CameraControl::id's upper byte.
enum class DirectShowKind { ProcAmp = 0, Camera = 1 };

// The settings `amp` and `camera` (either may be nullptr) give a range for (GetRange), with
// their values now (Get); each with the OpenCV property of the DirectShow back end that
// reaches it. A setting its automatic mode holds now is marked so.
std::vector<CameraControl> listDirectShowControls(IAMVideoProcAmp* amp, IAMCameraControl* camera);

// The two settings interfaces of a camera's capture filter, each nullptr where the filter has
// none; the caller releases those it gets.
void settingsInterfaces(IBaseFilter* filter, IAMVideoProcAmp** amp, IAMCameraControl** camera);

// The kind and the DirectShow property of a setting listed so.
DirectShowKind directShowKind(const CameraControl& control);
long directShowProperty(const CameraControl& control);
