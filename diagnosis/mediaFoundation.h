// What a program meets that reads a camera through OpenCV's Media Foundation back end: a slow
// open, and how the modes and settings proven through DirectShow carry over, in findings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"

// The variable OpenCV's Media Foundation back end reads each time it opens a camera (as it
// makes the source reader's attributes): "0" opens it without the hardware transforms whose
// setting up can take from seconds to minutes.
inline const std::string hardwareTransformsVariable = "OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS";

// "msmf.reopened": Media Foundation took `first.openSeconds` to open camera `deviceIndex`;
// opened again with its hardware transforms off, it gave `again` (`limitSeconds` the wait for
// it). It helped when that read frames and opened in well under half the time. With it, once
// it helped, the lines that turn them off ("msmf.reopened-code": C++, Python, the
// environment); otherwise the back end the trial read through (`trialBackend`).
Findings withoutHardwareTransforms(int deviceIndex, const ModeRead& first, const ModeRead& again,
                                   const std::string& trialBackend, double limitSeconds);

// "msmf.modes": what OpenCV 4.6's Media Foundation back end takes of `mode`, proven on camera
// `deviceIndex` through `trialBackend`, were a program to ask for it there: the size and the
// rate, never the camera's format.
Finding mediaFoundationModes(int deviceIndex, const CameraMode& mode,
                             const std::string& trialBackend);

// "msmf.settings": how a program reaches `controls` of camera `deviceIndex` through OpenCV 4.6's
// Media Foundation back end, beside `trialBackend`: the settings reached under another
// property there, and that it opens no settings window (CAP_PROP_SETTINGS).
Finding mediaFoundationSettings(int deviceIndex, const std::vector<CameraControl>& controls,
                                const std::string& trialBackend);
