// Why Windows shows no camera to DirectShow, from the system's own device list.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/finding.h"

// A device of the camera or imaging class as the system's device list (SetupAPI) has it.
struct SystemCamera {
    std::string name;           // its friendly name, or else its description
    std::string deviceClass;    // "Camera", "Image"
    bool disabled = false;      // switched off in the Device Manager
    unsigned long problem = 0;  // the Device Manager's problem code; 0 for none
};

// The devices of the camera and imaging classes that are there now.
std::vector<SystemCamera> systemCameras();

// Why DirectShow lists no video input device ("devices.no-directshow-device"), then each of
// `cameras` that is disabled or has a problem ("devices.camera-problem").
Findings explainNoDirectShowCamera(const std::vector<SystemCamera>& cameras);
