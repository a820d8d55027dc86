// The capture trial's platform choices on Windows: DirectShow cameras, Win32 windows.
#include "capture/cameraPlatform.h"

#include <opencv2/videoio.hpp>

// OpenCV tries Media Foundation first, which numbers the cameras its own way.
int cameraApi() { return cv::CAP_DSHOW; }

// A Windows session always has a desktop to show the preview on.
bool previewPossible() { return true; }
