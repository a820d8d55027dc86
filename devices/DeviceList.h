// The list of video input devices, in the capture library's camera numbering.
#pragma once

#include <string>
#include <vector>

// Entry k names the device that the capture library opens as camera k.
using DeviceList = std::vector<std::string>;

// Runs discovery on a worker thread of its own and returns what it found.
DeviceList listVideoDevices();

// The worker's body: fills `names` from the platform's device enumeration.
void enumerateVideoDevices(DeviceList* names);

// The name of a device at `position` whose own name cannot be read: "Device 3".
std::string fallbackName(int position);
