// The steps of a trial: reading the frames, judging what was read, the verdict.
#include "capture/trial/trialSteps.h"

#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "capture/decoderWatch.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/usbLink.h"

// Runs the steps that turn an opened capture into findings: frames are read and tallied, the
// tallies are judged, and the camera is then questioned about what it did. Results gather in the
// shared `TrialOutcome`, and findings pass through `tell`, which both says and stores them. Order
// matters: the judging steps use `framesRead`, `taken` and `kind`, which the caller sets in the
// outcome between calls. A platform question that throws a standard exception becomes a finding
// through `outlive`, so the steps after it still run.
const char* const previewWindowName = "Preview";

namespace {

using Clock = std::chrono::steady_clock;

// Why read `frameCount + 1` gave no frame, after `elapsed`.
Finding failedRead(int frameCount, Clock::duration elapsed) {
    // `frames` counts the good frames and `read` is the one-based number of the failing pass:
    // after 12 good frames they are 12 and 13.
    Finding finding{"trial.read-failed"};
    finding.facts["frames"] = frameCount;
    finding.facts["read"] = frameCount + 1;
    finding.facts["seconds"] = std::chrono::duration<double>(elapsed).count();
    return finding;
}

// The epoch is the steady clock's own, so the value compares only with times on that clock, not
// with calendar time.
double sinceEpochMs(Clock::time_point at) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void tell(TrialOutcome& outcome, const Say& say, Finding finding) {
    // Said before it is stored, because the move on the next line empties `finding`.
    say(finding);
    outcome.findings.push_back(std::move(finding));
}

Finding withError(const char* id, const std::exception& error) {
    Finding finding{id};
    finding.facts["error"] = error.what();
    return finding;
}

void tellWhy(TrialOutcome& outcome, const Say& say, const std::function<void(const Tell&)>& why) {
    // Each reason is stored as it arrives, so those told before `why` throws are kept and the
    // library error follows them. The inner callback holds references to this call's arguments and
    // must not be kept after it returns.
    outlive(outcome, say,
            [&] { why([&](Finding reason) { tell(outcome, say, std::move(reason)); }); });
}

// Has its own catch instead of `outlive` because the caller needs the false to go on reading
// without a window.
bool createPreviewWindow(TrialOutcome& outcome, const Say& say) {
    try {
        cv::namedWindow(previewWindowName, cv::WINDOW_AUTOSIZE);
        return true;
    } catch (const cv::Exception& error) {
        tell(outcome, say, withError("preview.no-window", error));
        return false;
    }
}

int readFrames(cv::VideoCapture& capture, const FrameReading& reading, Tallies& tallies,
               TrialOutcome& outcome, const Say& say) {
    cv::Mat frame;
    int frameCount = 0;
    // Held back until the diversion has ended, since a finding said earlier would go to standard
    // error while that is still diverted.
    std::optional<Finding> ending;
    tallies.timing.frames.reserve(trialLength);
    std::optional<DivertedErrors> diverted;
    if (reading.divertErrors) diverted = divertStandardError();
    while (frameCount < trialLength) {
        const Clock::time_point start = Clock::now();
        try {
            const bool grabbed = capture.grab();
            // Taken between grab and retrieve, so that waiting for the camera and decoding the
            // frame are timed apart.
            const Clock::time_point arrived = Clock::now();
            const bool retrieved = grabbed && capture.retrieve(frame);
            // Sorted before the frame is checked, so that what the decoder wrote about a failing
            // frame is tallied too. The sorting falls within the decoding time.
            if (diverted) sortDivertedLines(*diverted, tallies.decoder);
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
            // If showing throws, the catch below ends the reading before this frame is tallied or
            // counted.
            if (reading.show) {
                const Clock::time_point showing = Clock::now();
                reading.show(frame);
                showingMs = millisecondsBetween(showing, Clock::now());
            }
            // The last value is the frame's age once decoded: decoded at 5000 ms with a driver
            // time of 4960 ms gives 40. It means something only where the driver's time is on the
            // steady clock.
            tallies.timing.frames.push_back({sinceEpochMs(arrived),
                                             millisecondsBetween(start, arrived),
                                             millisecondsBetween(arrived, decoded), showingMs,
                                             timestamp, sinceEpochMs(decoded) - timestamp});
            // Must come before the swap below, which takes the picture out of `frame`.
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
            // Catches what does not derive from `std::exception`, so that the diversion is still
            // ended below.
            ending = Finding{"trial.unknown-error"};
            ending->facts["read"] = frameCount + 1;
            break;
        }
    }
    if (diverted) endDiversion(*diverted, tallies.decoder);
    if (ending) tell(outcome, say, *ending);
    return frameCount;
}

// Needs the capture still open, as it asks it for its properties; call it before the camera is
// released.
TakenFormat takenFormat(const cv::VideoCapture& capture, cv::Size read, int frameCount,
                        double seconds) {
    TakenFormat taken;
    taken.fourcc = fourccText(static_cast<unsigned int>(capture.get(cv::CAP_PROP_FOURCC)));
    taken.size = read.area() > 0
                     ? read
                     : cv::Size(static_cast<int>(capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                                static_cast<int>(capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
    taken.fps = capture.get(cv::CAP_PROP_FPS);
    // Used when the back end reports no rate: 60 frames in 2.4 s give 25. A single frame gives no
    // rate, as its time is mostly the wait for the stream to start.
    if (taken.fps <= 0 && frameCount > 1 && seconds > 0) taken.fps = frameCount / seconds;
    return taken;
}

void tellWhatWasRead(TrialOutcome& outcome, const Say& say, const Tallies& tallies,
                     double elapsedSeconds, double setFps, const CameraQuestions& ask) {
    const int frameCount = outcome.framesRead;
    tell(outcome, say,
         framesReadFinding(frameCount, tallies.picture.size, elapsedSeconds, outcome.backend));
    TimingJudged timing = judgeTiming(tallies.timing, setFps);
    if (timing.pace) {
        tell(outcome, say, std::move(*timing.pace));
        // Slower than the camera was set to, whatever took the loop's time: the link may be
        // what held the camera back.
        std::optional<UsbLink> link;
        // The link is asked about only when the pace was worth a finding; if the question throws,
        // `link` stays empty and the rest is still judged.
        if (ask.usbLink) outlive(outcome, say, [&] { link = ask.usbLink(); });
        if (link) {
            if (std::optional<Finding> limited =
                    judgeUsbLink(*link, outcome.taken, timing.figures.driverFps)) {
                tell(outcome, say, *limited);
            }
        }
    }
    if (timing.gaps) tell(outcome, say, std::move(*timing.gaps));
    if (timing.age) tell(outcome, say, std::move(*timing.age));
    // The caller takes zero or more as frames that stood queued, and then tries the one-frame
    // buffer.
    outcome.queuedAgeMs = timing.queuedAgeMs;
    outcome.timing = timing.figures;
    if (std::optional<Finding> damaged = judgeDecoder(tallies.decoder, frameCount)) {
        tell(outcome, say, *damaged);
    }
    // Stays empty when nobody can be asked or the asking fails; the picture is judged either way.
    std::optional<std::string> program;
    if (ask.virtualCamera) outlive(outcome, say, [&] { program = ask.virtualCamera(); });
    for (Finding& finding : judgePicture(tallies.picture, outcome.kind, program)) {
        tell(outcome, say, std::move(finding));
    }
}

void tellModeAsked(TrialOutcome& outcome, const Say& say, const CameraMode& asked, double readFps,
                   const CameraQuestions& ask) {
    Finding judged = judgeModeAsked(asked, outcome.taken, readFps);
    // Read before the finding is moved away; a finding without the fact counts as a mode not
    // taken.
    outcome.modeTaken = judged.facts.value("taken", false);
    tell(outcome, say, std::move(judged));
    if (!*outcome.modeTaken || !ask.modeCode) return;
    for (Finding& code : ask.modeCode(asked, outcome.backend)) tell(outcome, say, std::move(code));
}

void tellWhyNotOpened(TrialOutcome& outcome, const Say& say,
                      const std::function<std::optional<BandwidthRefused>(const Tell&)>& why) {
    // Assigned only when `why` returns, so a throw leaves the earlier value in place.
    tellWhy(outcome, say, [&](const Tell& told) { outcome.bandwidthRefused = why(told); });
}

bool tellWhyItFailed(TrialOutcome& outcome, const Say& say, const CameraQuestions& ask) {
    // Success is measured by growth of the findings, so a library error raised while asking also
    // counts as something said. With a trial length of 60, 0 frames ask `whyNoFrame`, 37 ask
    // `whyStopped`, and 60 ask neither and return false.
    const std::size_t toldBefore = outcome.findings.size();
    const int frameCount = outcome.framesRead;
    if (frameCount == 0 && ask.whyNoFrame) tellWhyNotOpened(outcome, say, ask.whyNoFrame);
    if (frameCount > 0 && !outcome.compatible && ask.whyStopped) {
        tellWhy(outcome, say, [&](const Tell& told) {
            for (Finding& finding : ask.whyStopped(frameCount)) told(std::move(finding));
        });
    }
    return outcome.findings.size() > toldBefore;
}

void tellOffers(TrialOutcome& outcome, const Say& say, const CameraQuestions& ask) {
    if (!ask.offers) return;
    outlive(outcome, say, [&] {
        // Stored before being described, because the caller passes the offers on to its later
        // questions.
        outcome.offers = ask.offers(outcome.taken.size);
        for (Finding& finding : describeOffers(outcome.offers, outcome.taken)) {
            tell(outcome, say, std::move(finding));
        }
    });
}

void writeOpened(std::ostream& out) {
    out << "Device succesfully opened!" << std::endl;
    // `std::endl` flushes, so the user sees this line before the first read, which may block.
    out << "Attempting to read image data..." << std::endl;
    out << std::endl;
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

Finding framesReadFinding(int frameCount, cv::Size size, double seconds,
                          const std::string& backend) {
    Finding finding{"trial.frames-read"};
    finding.facts["frames"] = frameCount;
    finding.facts["size"] = sizeFacts(size);
    finding.facts["seconds"] = seconds;
    // No elapsed time gives a rate of 0 instead of a division by zero; 30 frames in 1.5 s give 20.
    finding.facts["fps"] = seconds > 0 ? frameCount / seconds : 0.0;
    finding.facts["backend"] = backend;
    return finding;
}
