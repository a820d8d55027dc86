// The capture trial: reads up to 60 frames from one camera and tells whether it can be used.
#pragma once

#include <iosfwd>
#include <memory>

#include "capture/trial/trialTypes.h"

namespace cv {
class VideoCapture;
}

// Opens camera `deviceIndex`, runs the trial on it and writes the verdict to `out`; why the
// camera failed, and what was read, go to `err` as they are found.
TrialOutcome runCaptureTrial(int deviceIndex, const TrialOptions& options, std::ostream& out,
                             std::ostream& err);

// The questions the platform answers about camera `deviceIndex`.
CameraQuestions cameraQuestions(int deviceIndex);

// The questions of a run that gives the verdict and its reason only (--verdict-only): why it
// failed is still asked, nothing is read after the verdict, and the Pythons only when `options`
// name one.
CameraQuestions verdictQuestions(CameraQuestions ask, const TrialOptions& options,
                                 int deviceIndex = -1);

// The trial on a capture that has been constructed already. Shows the frames in the
// window "Preview" when the options say so and the window can be created; otherwise makes no
// further window call. The dialogue's texts go to `out`, the tool's own remarks to `err`,
// among them the answers to `ask`.
TrialOutcome runCaptureTrialOn(const std::shared_ptr<cv::VideoCapture>& capture,
                               const TrialOptions& options, std::ostream& out, std::ostream& err,
                               const CameraQuestions& ask = {});
