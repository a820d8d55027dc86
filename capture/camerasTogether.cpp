// Reads several cameras at once, a thread a camera, and tells each camera's outcome.
#include "capture/camerasTogether.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "capture/cameraPlatform.h"
#include "capture/decoderWatch.h"
#include "capture/modeRead.h"
#include "capture/trialSteps.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/words/sentences.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int waitAfterFrameMs = 30;
// How often the thread that waits for the readers empties the diverted standard error.
constexpr std::chrono::milliseconds drainEvery{20};

// What the readers share with the thread that waits for them and shows their frames.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<cv::Mat> latest;  // each camera's last frame, for the preview
    int started = 0;              // readers past their first read
    int finished = 0;
    std::mutex saying;  // one line on standard error at a time
};

// What one camera's reader measured, beside its outcome.
struct CameraRead {
    Tallies tallies;
    double elapsedSeconds = 0;
    double setFps = 0;
    bool released = false;
};

// Says a finding of camera `device` as one whole line that names the camera.
Say sayFor(std::ostream& err, Shared& shared, int device) {
    return [&err, &shared, device](const Finding& finding) {
        std::ostringstream line;
        writeDiagnostic(line, "camera " + std::to_string(device) + ": " + sentenceOf(finding));
        const std::lock_guard<std::mutex> hold(shared.saying);
        err << line.str() << std::flush;
    };
}

// The frames side by side, each scaled to the first one's height.
cv::Mat sideBySide(const std::vector<cv::Mat>& frames) {
    std::vector<cv::Mat> parts;
    for (const cv::Mat& frame : frames) {
        if (frame.empty()) continue;
        if (!parts.empty() && frame.type() != parts.front().type()) continue;
        if (parts.empty() || frame.rows == parts.front().rows) {
            parts.push_back(frame);
            continue;
        }
        const int height = parts.front().rows;
        cv::Mat scaled;
        cv::resize(frame, scaled, cv::Size(std::max(1, frame.cols * height / frame.rows), height));
        parts.push_back(scaled);
    }
    cv::Mat joined;
    if (!parts.empty()) cv::hconcat(parts, joined);
    return joined;
}

void noteProgress(Shared& shared, int Shared::*count) {
    {
        const std::lock_guard<std::mutex> hold(shared.lock);
        ++(shared.*count);
    }
    shared.changed.notify_all();
}

// One camera's session: its frames read as the one-camera trial reads them, then released;
// when it failed, asked why while the others still stream.
void readOneCamera(const TogetherCamera& camera, std::size_t slot, bool showPreview,
                   TrialOutcome& outcome, CameraRead& read, const Say& say, Shared& shared) {
    bool started = false;
    const auto markStarted = [&] {
        if (started) return;
        started = true;
        noteProgress(shared, &Shared::started);
    };
    FrameReading reading;
    reading.divertErrors = false;  // the waiting thread diverts it for all readers
    reading.show = [&](const cv::Mat& frame) {
        markStarted();
        if (!showPreview) return;
        const std::lock_guard<std::mutex> hold(shared.lock);
        frame.copyTo(shared.latest[slot]);
    };
    onCameraThread([&] {
        const Clock::time_point start = Clock::now();
        outcome.framesRead = readFrames(*camera.capture, reading, read.tallies, outcome, say);
        read.elapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        markStarted();
        outcome.compatible = outcome.framesRead == trialLength;
        outlive(outcome, say, [&] {
            outcome.taken = takenFormat(*camera.capture, read.tallies.picture.size,
                                        outcome.framesRead, read.elapsedSeconds);
            read.setFps = camera.capture->get(cv::CAP_PROP_FPS);
        });
        outlive(outcome, say, [&] {
            read.released = releaseCamera(camera.capture);
            if (!read.released) tell(outcome, say, Finding{"trial.device-held"});
        });
        if (read.released) tellWhyItFailed(outcome, say, camera.ask);
    });
    noteProgress(shared, &Shared::finished);
}

// Waits until `done` holds, meanwhile emptying the diverted standard error and showing the
// cameras' latest frames when there is a window.
void waitForReaders(Shared& shared, bool showPreview, DivertedErrors& diverted,
                    DecoderTally& decoder, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(shared.lock);
    while (!done()) {
        if (showPreview) {
            const cv::Mat joined = sideBySide(shared.latest);
            hold.unlock();
            if (!joined.empty()) cv::imshow(previewWindowName, joined);
            cv::waitKey(waitAfterFrameMs);
            hold.lock();
        } else {
            shared.changed.wait_for(hold, drainEvery);
        }
        hold.unlock();
        sortDivertedLines(diverted, decoder);
        hold.lock();
    }
}

// The dialogue's lines for one camera of the cameras read together.
void writeBlock(std::ostream& out, const TogetherCamera& camera, const TrialOutcome& outcome,
                Preview preview, bool showPreview) {
    out << camera.listing << std::endl;
    if (!outcome.opened) {
        out << "Device could not be opened." << std::endl;
        return;
    }
    out << "Device succesfully opened!" << std::endl;
    out << "Attempting to read image data..." << std::endl;
    out << std::endl;
    if (!showPreview && preview != Preview::Declined) {
        out << "No display found: reading the frames without a preview window." << std::endl;
    }
    writeVerdict(out, outcome.compatible);
}

bool jpegFrames(const std::string& fourcc) { return fourcc == "MJPG" || fourcc == "JPEG"; }

// What the JPEG decoder complained of meanwhile: it decodes only compressed frames, so the
// complaints are those cameras'; when several took such frames, they are told as theirs
// together.
void tellDecoderComplaints(std::vector<TrialOutcome>& outcomes, const std::vector<Say>& says,
                           const DecoderTally& decoder, std::ostream& err) {
    if (decoder.complaints == 0) return;
    std::vector<std::size_t> compressed;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        if (outcomes[k].framesRead > 0 && jpegFrames(outcomes[k].taken.fourcc)) {
            compressed.push_back(k);
        }
    }
    if (compressed.size() == 1) {
        const std::size_t k = compressed.front();
        if (std::optional<Finding> damaged = judgeDecoder(decoder, outcomes[k].framesRead)) {
            tell(outcomes[k], says[k], *damaged);
        }
        return;
    }
    Finding damaged{"together.damaged-frames"};
    damaged.facts["complaints"] = decoder.complaints;
    damaged.facts["example"] = decoder.example;
    damaged.facts["cameras"] = Facts::array();
    for (std::size_t k : compressed) damaged.facts["cameras"].push_back(outcomes[k].device);
    writeFinding(err, damaged);
    for (std::size_t k : compressed) outcomes[k].findings.push_back(damaged);
}

}  // namespace

std::vector<TrialOutcome> runTogetherTrial(const std::vector<int>& devices,
                                           const std::vector<std::string>& listings,
                                           const std::vector<std::optional<CameraMode>>& modes,
                                           Preview preview, std::ostream& out, std::ostream& err) {
    if (preview == Preview::Window && !previewPossible()) preview = Preview::NoDisplay;
    std::vector<TogetherCamera> cameras;
    std::vector<TrialOutcome> openings(devices.size());
    for (std::size_t k = 0; k < devices.size(); ++k) {
        TogetherCamera camera;
        camera.deviceIndex = devices[k];
        camera.listing = listings[k];
        camera.mode = modes[k];
        camera.ask = cameraQuestions(devices[k]);
        camera.capture = std::make_shared<cv::VideoCapture>();
        Shared unused;
        outlive(openings[k], sayFor(err, unused, devices[k]),
                [&] { camera.capture->open(devices[k], cameraApi()); });
        cameras.push_back(std::move(camera));
    }
    std::vector<TrialOutcome> outcomes = runTogetherTrialOn(cameras, preview, out, err);
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        outcomes[k].findings.insert(outcomes[k].findings.begin(), openings[k].findings.begin(),
                                    openings[k].findings.end());
    }
    return outcomes;
}

std::vector<TrialOutcome> runTogetherTrialOn(const std::vector<TogetherCamera>& cameras,
                                             Preview preview, std::ostream& out,
                                             std::ostream& err) {
    const std::size_t count = cameras.size();
    Shared shared;
    shared.latest.resize(count);
    std::vector<TrialOutcome> outcomes(count);
    std::vector<CameraRead> reads(count);
    std::vector<Say> says;
    for (const TogetherCamera& camera : cameras)
        says.push_back(sayFor(err, shared, camera.deviceIndex));

    // 1. Which cameras opened, and the modes asked before any stream starts.
    int opened = 0;
    for (std::size_t k = 0; k < count; ++k) {
        TrialOutcome& outcome = outcomes[k];
        outcome.device = cameras[k].deviceIndex;
        outcome.backend = backendNameOf(cameraApi());
        outlive(outcome, says[k], [&] { outcome.opened = cameras[k].capture->isOpened(); });
        if (!outcome.opened) {
            if (cameras[k].ask.whyNotOpened) tellWhy(outcome, says[k], cameras[k].ask.whyNotOpened);
            continue;
        }
        ++opened;
        if (cameras[k].mode) {
            outlive(outcome, says[k], [&] { askForMode(*cameras[k].capture, *cameras[k].mode); });
        }
    }

    // 2. The readers, started in the order given, each once the one before had its first read.
    std::size_t first = 0;
    while (first < count && !outcomes[first].opened) ++first;
    const bool showPreview = preview == Preview::Window && first < count &&
                             createPreviewWindow(outcomes[first], says[first]);
    DivertedErrors diverted = divertStandardError();
    DecoderTally decoder;
    std::vector<std::thread> readers;
    for (std::size_t k = 0; k < count; ++k) {
        if (!outcomes[k].opened) continue;
        readers.emplace_back(readOneCamera, std::cref(cameras[k]), k, showPreview,
                             std::ref(outcomes[k]), std::ref(reads[k]), std::cref(says[k]),
                             std::ref(shared));
        const int started = static_cast<int>(readers.size());
        waitForReaders(shared, showPreview, diverted, decoder,
                       [&] { return shared.started >= started; });
    }
    waitForReaders(shared, showPreview, diverted, decoder,
                   [&] { return shared.finished >= opened; });
    for (std::thread& reader : readers) reader.join();
    endDiversion(diverted, decoder);
    if (showPreview) outlive(outcomes[first], says[first], [] { cv::destroyAllWindows(); });

    // 3. Each camera's block and what was read from it, in the order given.
    for (std::size_t k = 0; k < count; ++k) {
        TrialOutcome& outcome = outcomes[k];
        writeBlock(out, cameras[k], outcome, preview, showPreview);
        if (!outcome.opened) continue;
        const CameraRead& read = reads[k];
        if (outcome.framesRead > 0) {
            CameraQuestions afterwards;
            if (read.released) afterwards = cameras[k].ask;
            tellWhatWasRead(outcome, says[k], read.tallies, read.elapsedSeconds, read.setFps,
                            afterwards);
            if (cameras[k].mode) {
                tellModeAsked(outcome, says[k], *cameras[k].mode,
                              outcome.framesRead / read.elapsedSeconds, cameras[k].ask);
            }
        }
        if (read.released) tellOffers(outcome, says[k], cameras[k].ask);
    }
    tellDecoderComplaints(outcomes, says, decoder, err);
    return outcomes;
}
