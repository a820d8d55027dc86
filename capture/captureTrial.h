// The capture trial: reads up to 60 frames from one camera and tells whether it can be used.
#pragma once

#include <iosfwd>

namespace cv {
class VideoCapture;
}

// Opens camera `deviceIndex`, runs the trial on it and writes the verdict to standard output.
void runCaptureTrial(int deviceIndex);

// The trial on a capture that has been constructed already. Shows the frames in the
// window "Preview" when `previewWanted` and the window can be created; otherwise makes no
// further window call.
void runCaptureTrialOn(cv::VideoCapture& capture, bool previewWanted, std::ostream& out);
