// The sentences of why no camera was found, for the table of sentences: each from a finding's
// facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace noCameraSentences {

std::string noVideoNode(const Facts& f);         // "devices.no-video-node"
std::string noneCaptures(const Facts& f);        // "devices.none-captures"
std::string usbCameraUnbound(const Facts& f);    // "devices.usb-camera-unbound"
std::string container(const Facts& f);           // "devices.container"
std::string wsl(const Facts& f);                 // "devices.wsl"
std::string sandbox(const Facts& f);             // "devices.sandbox"
std::string virtualMachine(const Facts& f);      // "devices.virtual-machine"
std::string nothingSeen(const Facts& f);         // "devices.nothing-seen"
std::string noDirectShowDevice(const Facts& f);  // "devices.no-directshow-device"
std::string cameraWithProblem(const Facts& f);   // "devices.camera-problem"
std::string notInList(const Facts& f);           // "devices.not-in-list"

}  // namespace noCameraSentences
