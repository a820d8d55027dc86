// Why a camera could not be opened or started, asked of the platform after OpenCV failed.
#pragma once

#include <string>
#include <vector>

// Why camera `deviceIndex` could not be opened, or opened but delivered no frame, in the
// user's terms and with the remedy, a line each; none when the platform cannot tell. Asked
// only after OpenCV has failed and let go of the camera.
std::vector<std::string> whyNotOpened(int deviceIndex);
