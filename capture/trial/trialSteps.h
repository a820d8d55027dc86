// The steps of a trial that one camera's trial and the cameras read together share.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <iosfwd>
#include <opencv2/core.hpp>

#include "capture/trial/trialTypes.h"
#include "diagnosis/decoderMessages.h"
#include "diagnosis/frameTiming.h"
#include "diagnosis/pictureCheck.h"
#include "diagnosis/trialLength.h"

namespace cv {
class VideoCapture;
}

extern const char* const previewWindowName;
// How long the preview waits after showing a frame, for the window to draw it.
constexpr int waitAfterFrameMs = 30;

// Tells one finding on standard error, as its own line.
using Say = std::function<void(const Finding&)>;

// What the frames of a trial showed, how they came, and what their decoder said of them:
// a few numbers a frame.
struct Tallies {
    PictureTally picture;
    TimingTally timing;
    DecoderTally decoder;
};

// How the frames are read: shown or not, and whether what libraries write on standard error
// meanwhile is diverted here, a frame at a time, or by whoever reads several cameras at once.
struct FrameReading {
    // Shows a frame; empty when nothing is shown. Its time is the frame's time for showing.
    std::function<void(const cv::Mat&)> show;
    bool divertErrors = true;
};

// Says `finding` at once, and keeps it for the outcome.
void tell(TrialOutcome& outcome, const Say& say, Finding finding);

// The finding `id` with the error's text.
Finding withError(const char* id, const std::exception& error);

// Runs a library call that the trial outlives when it fails. Nothing else reports such a
// failure, so it is said; standard output stays the dialogue's.
template <typename Call>
void outlive(TrialOutcome& outcome, const Say& say, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        tell(outcome, say, withError("trial.library-error", error));
    }
}

// Says what `why` finds, as it finds it.
void tellWhy(TrialOutcome& outcome, const Say& say, const std::function<void(const Tell&)>& why);

// Creates the preview window; false when the window library cannot show one here.
bool createPreviewWindow(TrialOutcome& outcome, const Say& say);

// Reads until a frame is unusable, a pass throws, or the trial length is reached, and says
// why it stopped early. A frame counts only when the library says it delivered one: some back
// ends hand out their last buffer again, full size, when no new frame came. Every frame
// counted goes into `tallies`; the last one stays in `outcome.lastFrame`. Returns the frames
// counted.
int readFrames(cv::VideoCapture& capture, const FrameReading& reading, Tallies& tallies,
               TrialOutcome& outcome, const Say& say);

// What the back end took: the size of the frames read, or else the size it set up; the rate
// the camera was set to, or else the rate read.
TakenFormat takenFormat(const cv::VideoCapture& capture, cv::Size read, int frameCount,
                        double seconds);

// What the frames read were, how they came and what they showed; `ask` names the camera's
// program when it is a virtual one, and tells what its USB link carries when it was slow.
void tellWhatWasRead(TrialOutcome& outcome, const Say& say, const Tallies& tallies,
                     double elapsedSeconds, double setFps, const CameraQuestions& ask);

// Whether the camera delivered the mode asked, and when it did, the lines that ask for it.
void tellModeAsked(TrialOutcome& outcome, const Say& say, const CameraMode& asked, double readFps,
                   const CameraQuestions& ask);

// Asks `why` the camera did not open or gave no frame, tells what it says, and keeps a refusal of
// USB bandwidth in the outcome.
void tellWhyNotOpened(TrialOutcome& outcome, const Say& say,
                      const std::function<std::optional<BandwidthRefused>(const Tell&)>& why);

// Why the camera gave no frame or stopped giving them, asked once it was released; true when
// something was said.
bool tellWhyItFailed(TrialOutcome& outcome, const Say& say, const CameraQuestions& ask);

// What the camera offers, beside what was taken.
void tellOffers(TrialOutcome& outcome, const Say& say, const CameraQuestions& ask);

// The dialogue's lines for a camera that opened, before its frames are read.
void writeOpened(std::ostream& out);

// The dialogue's verdict lines.
void writeVerdict(std::ostream& out, bool compatible);

// What a trial read, as the finding "trial.frames-read".
Finding framesReadFinding(int frameCount, cv::Size size, double seconds,
                          const std::string& backend);
