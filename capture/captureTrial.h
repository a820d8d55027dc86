// The capture trial: reads up to 60 frames from one camera and tells whether it can be used.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/cameraFormats.h"

namespace cv {
class VideoCapture;
}

// Opens camera `deviceIndex`, runs the trial on it and writes the verdict to standard output;
// why the camera failed, and what was read, go to standard error.
void runCaptureTrial(int deviceIndex);

// What the trial asks about the camera once OpenCV has let go of it; a question left empty
// is not asked.
struct CameraQuestions {
    std::function<std::vector<std::string>()> whyNoFrame;  // asked when the first read failed
    std::function<std::vector<FormatOffer>(cv::Size taken)> offers;
};

// The trial on a capture that has been constructed already. Shows the frames in the
// window "Preview" when `previewWanted` and the window can be created; otherwise makes no
// further window call. The dialogue's texts go to `out`, the tool's own remarks to `err`,
// among them the answers to `ask`.
void runCaptureTrialOn(const std::shared_ptr<cv::VideoCapture>& capture, bool previewWanted,
                       std::ostream& out, std::ostream& err, const CameraQuestions& ask = {});

// What a trial read: "read 60 frames of 640x480 in 2.41 s (24.9 fps) through V4L2".
std::string describeFramesRead(int frameCount, int width, int height, double seconds,
                               const std::string& backend);
