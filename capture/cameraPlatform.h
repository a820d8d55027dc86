// What the platform decides and knows for the capture trial.
#pragma once

#include <string>

// The capture library's back end whose camera numbering the device list follows.
int cameraApi();

// Whether a preview window can be shown here without the window library ending the process.
bool previewPossible();

// Why camera `deviceIndex` could not be opened, in the user's terms and with the remedy;
// empty when the platform cannot tell.
std::string whyNotOpened(int deviceIndex);
