// Opens the camera, reads and previews up to 60 frames, and writes the verdict.
#include "capture/trial/captureTrial.h"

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
#include "capture/freshness/freshness.h"
#include "capture/kind/ownValues.h"
#include "capture/python/userPythons.h"
#include "capture/trial/trialSteps.h"
#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/cameraKind.h"
#include "diagnosis/decoderMessages.h"
#include "diagnosis/frameTiming.h"
#include "diagnosis/mediaFoundation.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/pictureCheck.h"
#include "diagnosis/programLines.h"
#include "diagnosis/waiting.h"
#include "diagnosis/words/sentences.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether a program that names no back end reads through Media Foundation, which is not the
// tool's own: it is the first camera back end built in (one that is not needs a plugin, which
// a usual Windows build does not ship).
bool programsTryMediaFoundationFirst() {
    for (cv::VideoCaptureAPIs api : cv::videoio_registry::getCameraBackends()) {
        if (cv::videoio_registry::isBackendBuiltIn(api)) {
            return api == cv::CAP_MSMF && cameraApi() != cv::CAP_MSMF;
        }
    }
    return false;
}

// The trial's work on each frame besides reading it: showing it, on average.
double workEachFrameMs(const std::vector<FrameTiming>& frames) {
    if (frames.size() < 2) return 0;
    double showing = 0;
    for (std::size_t k = 1; k < frames.size(); ++k) showing += frames[k].showMs;
    return showing / static_cast<double>(frames.size() - 1);
}

// What the trial read of camera `outcome.device`, for the Pythons: the mode its lines ask,
// and what this tool's OpenCV got for a program that names no back end.
PythonCameraAsk pythonAsk(const TrialOutcome& outcome, const std::optional<CameraMode>& mode) {
    PythonCameraAsk ask;
    ask.device = outcome.device;
    ask.backend = outcome.backend;
    ask.mode = mode
                   ? *mode
                   : CameraMode{outcome.taken.size, outcome.taken.fourcc, outcome.taken.fps, false};
    ask.tool = {outcome.backend, outcome.taken.size.width, outcome.taken.size.height,
                outcome.readFps, ""};
    if (const std::optional<DefaultRead>& read = outcome.defaultRead; read && read->frames > 0) {
        ask.tool = {read->backend, read->size.width, read->size.height, read->fps, ""};
    }
    // The Python lines the tool gives for that mode, as its "modes.code" finding holds them.
    for (const Finding& code :
         modeCode(outcome.device, outcome.backend, ask.mode, modePropertyNames())) {
        const std::string lines = linesIn(code.facts, "Python");
        if (!lines.empty()) ask.tool.lines = lines;
    }
    return ask;
}

}  // namespace

CameraQuestions cameraQuestions(int deviceIndex) {
    CameraQuestions ask;
    ask.whyNotOpened = [deviceIndex](const Tell& tell) { return whyNotOpened(deviceIndex, tell); };
    ask.whyNoFrame = ask.whyNotOpened;
    ask.whyStopped = [deviceIndex](int frames) { return whyFramesStopped(deviceIndex, frames); };
    ask.virtualCamera = [deviceIndex] { return virtualCameraName(deviceIndex); };
    ask.offers = [deviceIndex](cv::Size taken) { return offeredFormats(deviceIndex, taken); };
    ask.usbLink = [deviceIndex] { return cameraUsbLink(deviceIndex); };
    ask.kind = [deviceIndex] { return kindOfOffers(offeredFormats(deviceIndex, {})); };
    ask.ownValues = [deviceIndex](const std::optional<CameraMode>& mode, CameraKind kind,
                                  const std::vector<FormatOffer>& offers, const Tell& tell) {
        const auto seconds = std::chrono::duration<double>(ownValuesLimit).count();
        tell(waitingFor("own-values", deviceIndex, seconds));
        OwnValuesRead read = readOwnValues(openCamera, deviceIndex, cameraApi(), mode);
        const std::vector<CameraKind> kinds = listCameraKinds();
        std::optional<std::vector<int>> colour;
        if (!kinds.empty()) colour = colourCameras(kinds);
        for (Finding& finding :
             judgeOwnValues(deviceIndex, kind, offers, read, colour, backendNameOf(cameraApi()))) {
            tell(std::move(finding));
        }
        return read.ownFrame;
    };
    ask.modeCode = [deviceIndex](const CameraMode& mode, const std::string& backend) {
        return modeCode(deviceIndex, backend, mode, modePropertyNames());
    };
    ask.settingsSummary = [deviceIndex]() -> Findings {
        const std::optional<std::vector<CameraControl>> controls = cameraControls(deviceIndex);
        if (!controls || controls->empty()) return {};
        Findings told{summariseControls(deviceIndex, *controls)};
        if (programsTryMediaFoundationFirst()) {
            told.push_back(
                mediaFoundationSettings(deviceIndex, *controls, backendNameOf(cameraApi())));
        }
        return told;
    };
    ask.bufferOne = [deviceIndex](const std::optional<CameraMode>& mode, const TakenFormat& taken,
                                  double trialAgeMs, double workMs, const Tell& tell) {
        return proveBufferOne(freshnessCamera(deviceIndex, mode, taken), trialAgeMs, workMs,
                              openCamera, tell);
    };
    ask.userPython = [deviceIndex](TrialOutcome outcome, const std::optional<CameraMode>& mode,
                                   const std::string& asked, const Tell& tell) {
        outcome.device = deviceIndex;
        askPythons({pythonAsk(outcome, mode)}, asked, realPythonWorld(), tell);
    };
    ask.readAgain = [deviceIndex](TrialRead trial, const Tell& tell) {
        trial.deviceIndex = deviceIndex;
        trial.programsReadThroughMediaFoundation = programsTryMediaFoundationFirst();
        std::vector<int> camerasIn;
        for (cv::VideoCaptureAPIs api : cv::videoio_registry::getCameraBackends()) {
            camerasIn.push_back(api);
        }
        return readAgain(trial, openCamera, camerasIn, tell);
    };
    return ask;
}

CameraQuestions verdictQuestions(CameraQuestions ask, const TrialOptions& options,
                                 int deviceIndex) {
    ask.readAgain = {};
    ask.bufferOne = {};
    ask.settingsSummary = {};
    // The kind stays, told from the formats; its values are a read, which is not made.
    if (ask.ownValues) {
        ask.ownValues = [deviceIndex](const std::optional<CameraMode>&, CameraKind kind,
                                      const std::vector<FormatOffer>& offers, const Tell& tell) {
            tell(kindNotRead(deviceIndex, kind, offers));
            return cv::Mat();
        };
    }
    if (options.python.empty()) ask.userPython = {};
    return ask;
}

TrialOutcome runCaptureTrial(int deviceIndex, const TrialOptions& options, std::ostream& out,
                             std::ostream& err) {
    TrialOptions platform = options;
    if (options.preview == Preview::Window && !previewPossible())
        platform.preview = Preview::NoDisplay;
    const auto capture = std::make_shared<cv::VideoCapture>();
    TrialOutcome failedOpening;
    outlive(
        failedOpening, [&err](const Finding& finding) { writeFinding(err, finding); },
        [&] { capture->open(deviceIndex, cameraApi()); });
    CameraQuestions ask = cameraQuestions(deviceIndex);
    if (options.verdictOnly) ask = verdictQuestions(ask, options, deviceIndex);
    TrialOutcome outcome = runCaptureTrialOn(capture, platform, out, err, ask);
    outcome.device = deviceIndex;
    outcome.findings.insert(outcome.findings.begin(), failedOpening.findings.begin(),
                            failedOpening.findings.end());
    return outcome;
}

TrialOutcome runCaptureTrialOn(const std::shared_ptr<cv::VideoCapture>& capture,
                               const TrialOptions& options, std::ostream& out, std::ostream& err,
                               const CameraQuestions& ask) {
    const Say say = [&err](const Finding& finding) { writeFinding(err, finding); };
    TrialOutcome outcome;
    outcome.backend = backendNameOf(cameraApi());
    outlive(outcome, say, [&] { outcome.opened = capture->isOpened(); });
    const char* const invitation = options.invitesEnter ? " Press Enter to exit." : "";
    if (!outcome.opened) {
        if (ask.kind) outlive(outcome, say, [&] { outcome.kind = ask.kind(); });
        // What it offers, for the report: a camera that does not open may offer only formats
        // OpenCV does not convert.
        if (ask.offers) outlive(outcome, say, [&] { outcome.offers = ask.offers(cv::Size()); });
        if (ask.whyNotOpened) {
            // No outcome ends without its reason: where nothing asked tells why, that is said.
            const std::size_t toldBefore = outcome.findings.size();
            tellWhyNotOpened(outcome, say, ask.whyNotOpened);
            if (outcome.findings.size() == toldBefore) {
                Finding unexplained{"open.unexplained"};
                unexplained.facts["backend"] = outcome.backend;
                tell(outcome, say, std::move(unexplained));
            }
        }
        out << "Device could not be opened." << invitation << std::endl;
        return outcome;
    }
    writeOpened(out);
    // The mode asked goes in before the first read, in the order the back end takes it.
    if (options.mode) outlive(outcome, say, [&] { askForMode(*capture, *options.mode); });

    const bool showPreview =
        options.preview == Preview::Window && createPreviewWindow(outcome, say);
    if (!showPreview && options.preview != Preview::Declined) {
        out << "No display found: reading the frames without a preview window." << std::endl;
    }
    FrameReading reading;
    if (showPreview) {
        reading.show = [](const cv::Mat& frame) {
            cv::imshow(previewWindowName, frame);
            cv::waitKey(waitAfterFrameMs);
        };
    }
    Tallies tallies;
    const Clock::time_point start = Clock::now();
    const int frameCount = readFrames(*capture, reading, tallies, outcome, say);
    const double elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.framesRead = frameCount;
    outcome.compatible = frameCount == trialLength;
    if (frameCount > 1) outcome.readFps = frameCount / elapsedSeconds;
    outcome.frames = tallies.timing.frames;
    if (showPreview) outlive(outcome, say, [] { cv::destroyAllWindows(); });
    double setFps = 0;
    outlive(outcome, say, [&] {
        outcome.taken = takenFormat(*capture, tallies.picture.size, frameCount, elapsedSeconds);
        setFps = capture->get(cv::CAP_PROP_FPS);
    });
    bool released = false;
    outlive(outcome, say, [&] {
        released = releaseCamera(capture);
        if (!released) tell(outcome, say, Finding{"trial.device-held"});
    });
    // The verdict comes as soon as the device is let go; what the tool asks and reads after
    // it goes to `err`, and the invitation to leave waits for it.
    writeVerdict(out, outcome.compatible);

    // The camera is asked again only once OpenCV has let go of it.
    if (released && ask.kind) outlive(outcome, say, [&] { outcome.kind = ask.kind(); });
    // A stream refused USB bandwidth is a failure another mode may cure: those are still tried.
    const bool failureExplained =
        released && tellWhyItFailed(outcome, say, ask) && !outcome.bandwidthRefused;
    if (frameCount > 0) {
        // A camera its driver still holds is not asked again.
        CameraQuestions afterwards;
        if (released) afterwards = ask;
        tellWhatWasRead(outcome, say, tallies, elapsedSeconds, setFps, afterwards);
        if (options.mode) {
            tellModeAsked(outcome, say, *options.mode, frameCount / elapsedSeconds, ask);
        }
    }
    if (released) tellOffers(outcome, say, ask);
    // What a program gets from a camera whose picture is not a colour one, proven on it.
    const bool otherKind =
        outcome.kind != CameraKind::Colour && outcome.kind != CameraKind::Unknown;
    if (released && frameCount > 0 && otherKind && ask.ownValues) {
        tellWhy(outcome, say, [&](const Tell& told) {
            outcome.ownFrame = ask.ownValues(options.mode, outcome.kind, outcome.offers, told);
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
        if (!outcome.lastFrame.empty()) trial.frameType = outcome.lastFrame.type();
        tellWhy(outcome, say,
                [&](const Tell& told) { outcome.defaultRead = ask.readAgain(trial, told); });
        if (outcome.defaultRead && outcome.defaultRead->backend != outcome.backend) {
            outcome.programBackend = outcome.defaultRead->backend;
        }
    }
    // Frames that stood queued: the cure most programs try is tried on this camera, at the
    // trial's pace, before it is named.
    if (released && ask.bufferOne && outcome.queuedAgeMs >= 0) {
        const double workMs = workEachFrameMs(outcome.frames);
        tellWhy(outcome, say, [&](const Tell& told) {
            if (std::optional<Finding> proof =
                    ask.bufferOne(options.mode, outcome.taken, outcome.queuedAgeMs, workMs, told)) {
                told(std::move(*proof));
            }
        });
    }
    if (released && ask.settingsSummary) {
        tellWhy(outcome, say, [&](const Tell& told) {
            for (Finding& summary : ask.settingsSummary()) told(std::move(summary));
        });
    }
    if (released && ask.userPython && frameCount > 0) {
        tellWhy(outcome, say, [&](const Tell& told) {
            ask.userPython(outcome, options.mode, options.python, told);
        });
    }
    if (options.invitesEnter) out << "Press Enter to exit." << std::endl;
    return outcome;
}
