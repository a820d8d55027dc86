// The capture trial's platform choices on Windows: DirectShow cameras, Win32 windows.
#include "capture/cameraPlatform.h"

#include <opencv2/videoio.hpp>

// OpenCV tries Media Foundation first, which numbers the cameras its own way.
int cameraApi() { return cv::CAP_DSHOW; }

// Win32 reports a window it cannot create (no desktop, as in a service) as an error,
// which the trial survives, so the window is always worth trying.
bool previewPossible() { return true; }

// DirectShow does not say why a device would not start.
std::string whyNotOpened(int) { return {}; }
