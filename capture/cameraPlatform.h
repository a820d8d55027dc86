// What the platform decides for the capture trial.
#pragma once

// The capture library's back end whose camera numbering the device list follows.
int cameraApi();

// Whether a preview window can be shown here without the window library ending the process.
bool previewPossible();
