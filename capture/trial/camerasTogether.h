// Several cameras read together, as a program that uses them together reads them.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/modeRead.h"
#include "capture/trial/captureTrial.h"

namespace cv {
class VideoCapture;
}

// One of the cameras read together.
struct TogetherCamera {
    int deviceIndex = -1;
    std::string listing;  // its line in the device list: "0 - Integrated Camera"
    std::shared_ptr<cv::VideoCapture> capture;  // opened when it could be, or made by `open`
    std::optional<CameraMode> mode;             // asked for before the first read
    CameraQuestions ask;
    // Opens the camera (none: the capture is open already). Where the back end streams from the
    // opening on (DirectShow runs the graph in open() and again in each set() of the mode), each
    // camera is opened in its turn, once the one before had its first read, so that the streams
    // start in the order given. Where streaming starts at the first read, all are opened first
    // and the readers start the streams in that order.
    std::function<std::shared_ptr<cv::VideoCapture>()> open;
};

// Opens cameras `devices` in the order given, each with its line of the list and its mode, and
// reads them together.
std::vector<TrialOutcome> runTogetherTrial(const std::vector<int>& devices,
                                           const std::vector<std::string>& listings,
                                           const std::vector<std::optional<CameraMode>>& modes,
                                           Preview preview, std::ostream& out, std::ostream& err);

// The trial on cameras opened already or through their `open`: in the order given, each camera's
// mode is asked and it is read on a thread of its own, each once the one before had its first
// read, 60 frames each, as the one-camera trial reads them. The preview window shows the
// cameras side by side. A camera that fails is released and asked why at once, while the
// others still stream. Then, in the order given, each camera's block goes to `out` (its line of
// the list and the trial's lines, without the invitation to press Enter) and what was read to
// `err`, where every line names its camera. When a USB camera's stream was refused for want of
// bandwidth beside cameras that streamed, the cameras are read together again, opened anew
// through `reopen` (none: not tried), that camera in modes it asks less for, and what that
// proved is told with the lines that read them so.
std::vector<TrialOutcome> runTogetherTrialOn(std::vector<TogetherCamera> cameras, Preview preview,
                                             std::ostream& out, std::ostream& err,
                                             const CameraOpener& reopen = {});
