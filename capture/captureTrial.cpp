// Opens the camera, reads and previews up to 60 frames, and writes the verdict.
#include "capture/captureTrial.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>
#include <string>

#include "capture/cameraPlatform.h"
#include "capture/decoderWatch.h"
#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/decoderMessages.h"
#include "diagnosis/frameTiming.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/pictureCheck.h"
#include "diagnosis/words/sentences.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int trialLength = 60;
constexpr int waitAfterFrameMs = 30;
const char* const windowName = "Preview";

// Tells `finding` on `err` at once, and keeps it for the outcome.
void tell(TrialOutcome& outcome, std::ostream& err, Finding finding) {
    writeFinding(err, finding);
    outcome.findings.push_back(std::move(finding));
}

Finding withError(const char* id, const std::exception& error) {
    Finding finding{id};
    finding.facts["error"] = error.what();
    return finding;
}

// Runs a library call that the trial outlives when it fails. Nothing else reports
// such a failure, so it is told on `err`; standard output stays the dialogue's.
template <typename Call>
void outlive(TrialOutcome& outcome, std::ostream& err, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        tell(outcome, err, withError("trial.library-error", error));
    }
}

// Tells what `why` finds, as it finds it.
void tellWhy(TrialOutcome& outcome, std::ostream& err,
             const std::function<void(const Tell&)>& why) {
    outlive(outcome, err,
            [&] { why([&](Finding reason) { tell(outcome, err, std::move(reason)); }); });
}

// Creates the preview window; false when the window library cannot show one here.
bool createPreviewWindow(TrialOutcome& outcome, std::ostream& err) {
    try {
        cv::namedWindow(windowName, cv::WINDOW_AUTOSIZE);
        return true;
    } catch (const cv::Exception& error) {
        tell(outcome, err, withError("preview.no-window", error));
        return false;
    }
}

// Why read `frameCount + 1` gave no frame, after `elapsed`.
Finding failedRead(int frameCount, Clock::duration elapsed) {
    Finding finding{"trial.read-failed"};
    finding.facts["frames"] = frameCount;
    finding.facts["read"] = frameCount + 1;
    finding.facts["seconds"] = std::chrono::duration<double>(elapsed).count();
    return finding;
}

double sinceEpochMs(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What the frames of the trial showed, how they came, and what their decoder said of them:
// a few numbers a frame.
struct Tallies {
    PictureTally picture;
    TimingTally timing;
    DecoderTally decoder;
};

// Reads until a frame is unusable, a pass throws, or the trial length is reached, and
// tells on `err` why it stopped early. A frame counts only when the library says it
// delivered one: some back ends hand out their last buffer again, full size, when no new
// frame came. Every frame counted goes into `tallies`; the last one stays in
// `outcome.lastFrame`. Meanwhile standard error is diverted, and what libraries write there
// is sorted a frame at a time: the decoder's complaints are counted, the rest passed on.
int readFrames(cv::VideoCapture& capture, bool showPreview, Tallies& tallies, TrialOutcome& outcome,
               std::ostream& err) {
    cv::Mat frame;
    int frameCount = 0;
    std::optional<Finding> ending;
    tallies.timing.frames.reserve(trialLength);
    DivertedErrors diverted = divertStandardError();
    while (frameCount < trialLength) {
        const Clock::time_point start = Clock::now();
        try {
            const bool grabbed = capture.grab();
            const Clock::time_point arrived = Clock::now();
            const bool retrieved = grabbed && capture.retrieve(frame);
            sortDivertedLines(diverted, tallies.decoder);
            if (!retrieved || frame.rows <= 0 || frame.cols <= 0) {
                ending = failedRead(frameCount, Clock::now() - start);
                break;
            }
            const Clock::time_point decoded = Clock::now();
            // The driver's time of the frame, where the back end tells it (V4L2: the buffer's
            // time on the monotonic clock, which the steady clock is).
            const double timestamp = capture.get(cv::CAP_PROP_POS_MSEC);
            // Without a window nothing is shown, and no time goes to showing: the clock would
            // only catch the process being put aside for a moment.
            double showingMs = 0;
            if (showPreview) {
                const Clock::time_point showing = Clock::now();
                cv::imshow(windowName, frame);
                cv::waitKey(waitAfterFrameMs);
                showingMs = millisecondsBetween(showing, Clock::now());
            }
            tallies.timing.frames.push_back({sinceEpochMs(arrived),
                                             millisecondsBetween(start, arrived),
                                             millisecondsBetween(arrived, decoded), showingMs,
                                             timestamp, sinceEpochMs(decoded) - timestamp});
            tallyFrame(tallies.picture, frame);
            ++frameCount;
            // The next read goes into the buffer before; a failed one leaves this one whole.
            cv::swap(frame, outcome.lastFrame);
        } catch (const std::exception& error) {
            // A failing pass is an unreadable camera, as an empty frame is.
            ending = withError("trial.opencv-error", error);
            ending->facts["read"] = frameCount + 1;
            break;
        } catch (...) {
            ending = Finding{"trial.unknown-error"};
            ending->facts["read"] = frameCount + 1;
            break;
        }
    }
    endDiversion(diverted, tallies.decoder);
    if (ending) tell(outcome, err, *ending);
    return frameCount;
}

// What the back end took: the size of the frames read, or else the size it set up; the rate
// the camera was set to, or else the rate read.
TakenFormat takenFormat(const cv::VideoCapture& capture, cv::Size read, int frameCount,
                        double seconds) {
    TakenFormat taken;
    taken.fourcc = fourccText(static_cast<unsigned int>(capture.get(cv::CAP_PROP_FOURCC)));
    taken.size = read.area() > 0
                     ? read
                     : cv::Size(static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                                static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
    taken.fps = capture.get(cv::CAP_PROP_FPS);
    if (taken.fps <= 0 && frameCount > 1 && seconds > 0) taken.fps = frameCount / seconds;
    return taken;
}

// What the frames read were, how they came and what they showed; `ask` names the camera's
// program when it is a virtual one, and tells what its USB link carries when it was slow.
void tellWhatWasRead(TrialOutcome& outcome, std::ostream& err, const Tallies& tallies,
                     double elapsedSeconds, double setFps, const CameraQuestions& ask) {
    const int frameCount = outcome.framesRead;
    tell(outcome, err,
         framesReadFinding(frameCount, tallies.picture.size, elapsedSeconds, outcome.backend));
    for (Finding& finding : judgeTiming(tallies.timing, setFps)) {
        // Slower than the camera was set to, whatever took the loop's time: the link may be
        // what held the camera back.
        const bool slow = finding.id == "timing.pace";
        const double driverFps = finding.facts.value("driverFps", 0.0);
        tell(outcome, err, std::move(finding));
        if (!slow || !ask.usbLink) continue;
        std::optional<UsbLink> link;
        outlive(outcome, err, [&] { link = ask.usbLink(); });
        if (!link) continue;
        if (std::optional<Finding> limited = judgeUsbLink(*link, outcome.taken, driverFps)) {
            tell(outcome, err, *limited);
        }
    }
    if (std::optional<Finding> damaged = judgeDecoder(tallies.decoder, frameCount)) {
        tell(outcome, err, *damaged);
    }
    std::optional<std::string> program;
    if (ask.virtualCamera) outlive(outcome, err, [&] { program = ask.virtualCamera(); });
    for (Finding& finding : judgePicture(tallies.picture)) {
        if (finding.id == "picture.still" && program) finding.facts["virtualCamera"] = *program;
        tell(outcome, err, std::move(finding));
    }
}

// Whether the camera delivered the mode asked, and when it did, the lines that ask for it.
void tellModeAsked(TrialOutcome& outcome, std::ostream& err, const CameraMode& asked,
                   double readFps, const CameraQuestions& ask) {
    Finding judged = judgeModeAsked(asked, outcome.taken, readFps);
    outcome.modeTaken = judged.facts.value("taken", false);
    tell(outcome, err, std::move(judged));
    if (!*outcome.modeTaken || !ask.modeCode) return;
    for (Finding& code : ask.modeCode(asked, outcome.backend)) tell(outcome, err, std::move(code));
}

void writeVerdict(std::ostream& out, bool compatible) {
    if (compatible) {
        out << "Your webcam is compatible with OpenCV." << std::endl;
        return;
    }
    out << "Your webcam can not be read by OpenCV." << std::endl;
    out << "If possible, try the following: " << std::endl;
    out << "- install/update latest drivers" << std::endl;
    out << "- disable webcam splitting software" << std::endl;
    out << "- use a different webcam" << std::endl;
}

}  // namespace

TrialOutcome runCaptureTrial(int deviceIndex, const TrialOptions& options, std::ostream& out,
                             std::ostream& err) {
    TrialOptions platform = options;
    if (options.preview == Preview::Window && !previewPossible())
        platform.preview = Preview::NoDisplay;
    const auto capture = std::make_shared<cv::VideoCapture>();
    TrialOutcome failedOpening;
    outlive(failedOpening, err, [&] { capture->open(deviceIndex, cameraApi()); });
    CameraQuestions ask;
    ask.whyNotOpened = [deviceIndex](const Tell& tell) { whyNotOpened(deviceIndex, tell); };
    ask.whyNoFrame = ask.whyNotOpened;
    ask.whyStopped = [deviceIndex](int frames) { return whyFramesStopped(deviceIndex, frames); };
    ask.virtualCamera = [deviceIndex] { return virtualCameraName(deviceIndex); };
    ask.offers = [deviceIndex](cv::Size taken) { return offeredFormats(deviceIndex, taken); };
    ask.usbLink = [deviceIndex] { return cameraUsbLink(deviceIndex); };
    ask.modeCode = [deviceIndex](const CameraMode& mode, const std::string& backend) {
        return modeCode(deviceIndex, backend, mode, modePropertyNames());
    };
    ask.settingsSummary = [deviceIndex]() -> std::optional<Finding> {
        const std::optional<std::vector<CameraControl>> controls = cameraControls(deviceIndex);
        if (!controls || controls->empty()) return std::nullopt;
        return summariseControls(deviceIndex, *controls);
    };
    ask.readAgain = [deviceIndex](TrialRead trial, const Tell& tell) {
        trial.deviceIndex = deviceIndex;
        std::vector<int> camerasIn;
        for (cv::VideoCaptureAPIs api : cv::videoio_registry::getCameraBackends()) {
            camerasIn.push_back(api);
        }
        readAgain(trial, openCamera, camerasIn, tell);
    };
    TrialOutcome outcome = runCaptureTrialOn(capture, platform, out, err, ask);
    outcome.findings.insert(outcome.findings.begin(), failedOpening.findings.begin(),
                            failedOpening.findings.end());
    return outcome;
}

TrialOutcome runCaptureTrialOn(const std::shared_ptr<cv::VideoCapture>& capture,
                               const TrialOptions& options, std::ostream& out, std::ostream& err,
                               const CameraQuestions& ask) {
    TrialOutcome outcome;
    outcome.backend = backendNameOf(cameraApi());
    outlive(outcome, err, [&] { outcome.opened = capture->isOpened(); });
    const char* const invitation = options.invitesEnter ? " Press Enter to exit." : "";
    if (!outcome.opened) {
        if (ask.whyNotOpened) tellWhy(outcome, err, ask.whyNotOpened);
        out << "Device could not be opened." << invitation << std::endl;
        return outcome;
    }
    out << "Device succesfully opened!" << std::endl;
    out << "Attempting to read image data..." << std::endl;
    out << std::endl;
    // The mode asked goes in before the first read, in the order the back end takes it.
    if (options.mode) outlive(outcome, err, [&] { askForMode(*capture, *options.mode); });

    const bool showPreview =
        options.preview == Preview::Window && createPreviewWindow(outcome, err);
    if (!showPreview && options.preview != Preview::Declined) {
        out << "No display found: reading the frames without a preview window." << std::endl;
    }
    Tallies tallies;
    const Clock::time_point start = Clock::now();
    const int frameCount = readFrames(*capture, showPreview, tallies, outcome, err);
    const double elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.framesRead = frameCount;
    outcome.compatible = frameCount == trialLength;
    if (showPreview) outlive(outcome, err, [] { cv::destroyAllWindows(); });
    double setFps = 0;
    outlive(outcome, err, [&] {
        outcome.taken = takenFormat(*capture, tallies.picture.size, frameCount, elapsedSeconds);
        setFps = capture->get(cv::CAP_PROP_FPS);
    });
    bool released = false;
    outlive(outcome, err, [&] {
        released = releaseCamera(capture);
        if (!released) tell(outcome, err, Finding{"trial.device-held"});
    });
    // The verdict comes as soon as the device is let go; what the tool asks and reads after
    // it goes to `err`, and the invitation to leave waits for it.
    writeVerdict(out, outcome.compatible);

    // The camera is asked again only once OpenCV has let go of it.
    const std::size_t toldBeforeWhy = outcome.findings.size();
    if (frameCount == 0 && released && ask.whyNoFrame) tellWhy(outcome, err, ask.whyNoFrame);
    if (frameCount > 0 && !outcome.compatible && released && ask.whyStopped) {
        tellWhy(outcome, err, [&](const Tell& told) {
            for (Finding& finding : ask.whyStopped(frameCount)) told(std::move(finding));
        });
    }
    const bool failureExplained = outcome.findings.size() > toldBeforeWhy;
    if (frameCount > 0) {
        // A camera its driver still holds is not asked again.
        CameraQuestions afterwards;
        if (released) afterwards = ask;
        tellWhatWasRead(outcome, err, tallies, elapsedSeconds, setFps, afterwards);
        if (options.mode) {
            tellModeAsked(outcome, err, *options.mode, frameCount / elapsedSeconds, ask);
        }
    }
    if (released && ask.offers) {
        outlive(outcome, err, [&] {
            outcome.offers = ask.offers(outcome.taken.size);
            for (Finding& finding : describeOffers(outcome.offers, outcome.taken)) {
                tell(outcome, err, std::move(finding));
            }
        });
    }
    if (released && ask.readAgain) {
        TrialRead trial;  // of the camera the question was asked for
        trial.backend = outcome.backend;
        trial.framesRead = frameCount;
        trial.failureExplained = failureExplained;
        trial.fps = frameCount > 1 ? frameCount / elapsedSeconds : 0.0;
        trial.taken = outcome.taken;
        trial.offers = outcome.offers;
        tellWhy(outcome, err, [&](const Tell& told) { ask.readAgain(trial, told); });
    }
    if (released && ask.settingsSummary) {
        tellWhy(outcome, err, [&](const Tell& told) {
            if (std::optional<Finding> summary = ask.settingsSummary()) told(std::move(*summary));
        });
    }
    if (options.invitesEnter) out << "Press Enter to exit." << std::endl;
    return outcome;
}

Finding framesReadFinding(int frameCount, cv::Size size, double seconds,
                          const std::string& backend) {
    Finding finding{"trial.frames-read"};
    finding.facts["frames"] = frameCount;
    finding.facts["size"] = sizeFacts(size);
    finding.facts["seconds"] = seconds;
    finding.facts["fps"] = seconds > 0 ? frameCount / seconds : 0.0;
    finding.facts["backend"] = backend;
    return finding;
}
