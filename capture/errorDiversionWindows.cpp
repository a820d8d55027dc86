// On Windows, OpenCV has DirectShow's own filters convert the frames (MJPEG included), and no
// libjpeg of OpenCV's is on the way: nothing is diverted.
#include "capture/errorDiversion.h"

DivertedErrors divertStandardError() { return {}; }

std::string takeDivertedLines(DivertedErrors&) { return {}; }

void passThrough(const DivertedErrors&, const std::string&) {}

std::string restoreStandardError(DivertedErrors&) { return {}; }
