// Reads several cameras at once, a thread a camera, and tells each camera's outcome.
#include "capture/trial/camerasTogether.h"

#include <algorithm>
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
#include "capture/deadline.h"
#include "capture/decoderWatch.h"
#include "capture/modeRead.h"
#include "capture/trial/trialSteps.h"
#include "diagnosis/bandwidthWayOut.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/waiting.h"
#include "diagnosis/words/sentences.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the thread that waits for the readers empties the diverted standard error.
constexpr std::chrono::milliseconds drainEvery{20};
// How long reading the cameras together again may take: their opening and 60 frames each.
constexpr std::chrono::milliseconds attemptLimit{20000};

// What the readers share with the thread that waits for them and shows their frames.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<cv::Mat> latest;  // each camera's last frame, for the preview
    int started = 0;              // readers past their first read
    int finished = 0;
};

// What one camera's reader measured, beside its outcome.
struct CameraRead {
    Tallies tallies;
    double elapsedSeconds = 0;
    double setFps = 0;
    bool released = false;
};

// Says a finding of camera `device` as one whole line that names the camera, one line at a
// time under `saying`.
Say sayFor(std::ostream& err, std::mutex& saying, int device) {
    return [&err, &saying, device](const Finding& finding) {
        std::ostringstream line;
        writeDiagnostic(line, "camera " + std::to_string(device) + ": " + sentenceOf(finding));
        const std::lock_guard<std::mutex> hold(saying);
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
        if (outcome.framesRead > 1) outcome.readFps = outcome.framesRead / read.elapsedSeconds;
        outcome.frames = read.tallies.timing.frames;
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
    writeOpened(out);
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

// In the order given, opens each camera (in its turn where the opening starts the stream), asks
// its mode and starts its reader, each once the one before had its first read, and waits for all;
// what libraries write on standard error meanwhile is sorted into `decoder`. Returns whether the
// frames were shown.
bool readTogether(std::vector<TogetherCamera>& cameras, Preview preview,
                  const std::vector<Say>& says, std::vector<TrialOutcome>& outcomes,
                  std::vector<CameraRead>& reads, DecoderTally& decoder) {
    const std::size_t count = cameras.size();
    Shared shared;
    shared.latest.resize(count);
    std::optional<std::size_t> first;  // the first camera that opened: the window is its to tell of
    bool showPreview = false;
    DivertedErrors diverted;  // from the first reader on
    std::vector<std::thread> readers;
    const auto open = [&](std::size_t k) {
        TogetherCamera& camera = cameras[k];
        if (!camera.open) return;
        outlive(outcomes[k], says[k], [&] { camera.capture = camera.open(); });
        camera.open = nullptr;
    };
    // Where the opening does not start the stream, all are opened first: each stream then
    // starts as soon as its reader asks.
    if (!openingStartsStream()) {
        for (std::size_t k = 0; k < count; ++k) open(k);
    }
    for (std::size_t k = 0; k < count; ++k) {
        TogetherCamera& camera = cameras[k];
        TrialOutcome& outcome = outcomes[k];
        outcome.device = camera.deviceIndex;
        outcome.backend = backendNameOf(cameraApi());
        open(k);
        outlive(outcome, says[k],
                [&] { outcome.opened = camera.capture && camera.capture->isOpened(); });
        if (!outcome.opened) {
            if (camera.ask.whyNotOpened) {
                tellWhyNotOpened(outcome, says[k], camera.ask.whyNotOpened);
            }
            continue;
        }
        if (camera.mode) {
            outlive(outcome, says[k], [&] { askForMode(*camera.capture, *camera.mode); });
        }
        if (!first) {
            first = k;
            // Standard error is diverted from the first reader on, as in the one-camera trial:
            // what the window library writes as it makes the window comes out as it comes.
            showPreview = preview == Preview::Window && createPreviewWindow(outcome, says[k]);
            diverted = divertStandardError();
        }
        readers.emplace_back(readOneCamera, std::cref(camera), k, showPreview, std::ref(outcome),
                             std::ref(reads[k]), std::cref(says[k]), std::ref(shared));
        const int started = static_cast<int>(readers.size());
        waitForReaders(shared, showPreview, diverted, decoder,
                       [&] { return shared.started >= started; });
    }
    const int running = static_cast<int>(readers.size());
    waitForReaders(shared, showPreview, diverted, decoder,
                   [&] { return shared.finished >= running; });
    for (std::thread& reader : readers) reader.join();
    if (first) endDiversion(diverted, decoder);
    if (showPreview) outlive(outcomes[*first], says[*first], [] { cv::destroyAllWindows(); });
    return showPreview;
}

CameraMode modeTaken(const TakenFormat& taken) {
    return {taken.size, taken.fourcc, taken.fps, true};
}

// Reads `cameras` together again, each opened anew through `reopen` in its turn, saying nothing;
// within `limit`. Whether each delivered its 60 frames; none when the read did not end in time.
std::optional<bool> deliverTogether(std::vector<TogetherCamera> cameras, const CameraOpener& reopen,
                                    std::chrono::milliseconds limit) {
    auto delivered = std::make_shared<bool>(false);
    const bool finished = finishWithin(limit, [cameras, reopen, delivered]() mutable {
        for (TogetherCamera& camera : cameras) {
            const int device = camera.deviceIndex;
            camera.open = [reopen, device] { return reopen(device, cameraApi()); };
        }
        const std::vector<Say> quiet(cameras.size(), [](const Finding&) {});
        std::vector<TrialOutcome> outcomes(cameras.size());
        std::vector<CameraRead> reads(cameras.size());
        DecoderTally decoder;
        readTogether(cameras, Preview::Declined, quiet, outcomes, reads, decoder);
        *delivered = std::all_of(outcomes.begin(), outcomes.end(),
                                 [](const TrialOutcome& outcome) { return outcome.compatible; });
    });
    if (!finished) return std::nullopt;
    return *delivered;
}

// For camera `refusedAt`, refused bandwidth beside cameras that streamed: reads them together
// again, it in modes it asks less for, until all deliver; tells the first mode that did, with
// the lines that read each camera so, or that none did.
void proveWayOut(const std::vector<TogetherCamera>& cameras, std::vector<TrialOutcome>& outcomes,
                 std::size_t refusedAt, const std::vector<Say>& says, const CameraOpener& reopen) {
    TrialOutcome& refused = outcomes[refusedAt];
    if (!refused.bandwidthRefused) return;
    const Facts controllers = refused.bandwidthRefused->controllers;
    std::vector<std::size_t> streamed;
    std::vector<int> others;
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        if (k == refusedAt || outcomes[k].framesRead == 0) continue;
        streamed.push_back(k);
        others.push_back(cameras[k].deviceIndex);
    }
    if (streamed.empty()) return;
    const int device = cameras[refusedAt].deviceIndex;
    const CameraMode refusedMode =
        cameras[refusedAt].mode ? *cameras[refusedAt].mode : modeTaken(refused.taken);
    // A camera that does not say what it was set to gives nothing to ask less than.
    if (refusedMode.size.area() <= 0) return;
    const std::vector<CameraMode> lighter = lighterModes(refusedMode, refused.offers);
    if (!lighter.empty()) {
        Finding waiting =
            waitingFor("bandwidth-way-out", device, attemptLimit.count() / 1000.0 * lighter.size(),
                       static_cast<int>(lighter.size()));
        waiting.facts["others"] = others;
        tell(refused, says[refusedAt], waiting);
    }
    // The cameras in the order given, as the trial read them; the refused one in each mode.
    std::vector<TogetherCamera> again;
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        if (k != refusedAt && outcomes[k].framesRead == 0) continue;
        TogetherCamera camera;
        camera.deviceIndex = cameras[k].deviceIndex;
        camera.mode = cameras[k].mode;
        again.push_back(camera);
        positions.push_back(k);
    }
    const std::size_t refusedAgain = static_cast<std::size_t>(
        std::find(positions.begin(), positions.end(), refusedAt) - positions.begin());
    std::vector<CameraMode> tried;
    std::optional<CameraMode> proven;
    bool late = false;
    for (const CameraMode& mode : lighter) {
        again[refusedAgain].mode = mode;
        const std::optional<bool> delivered = deliverTogether(again, reopen, attemptLimit);
        if (!delivered) {
            late = true;
            break;
        }
        if (*delivered) {
            proven = mode;
            break;
        }
        tried.push_back(mode);
    }
    Finding judged = judgeWayOut(device, refusedMode, tried, proven, others, controllers);
    if (late) judged.facts["late"] = true;
    tell(refused, says[refusedAt], judged);
    if (!proven) return;
    for (std::size_t position = 0; position < again.size(); ++position) {
        const std::size_t k = positions[position];
        const TogetherCamera& camera = cameras[k];
        if (!camera.ask.modeCode) continue;
        const CameraMode mode =
            again[position].mode ? *again[position].mode : modeTaken(outcomes[k].taken);
        for (Finding& code : camera.ask.modeCode(mode, outcomes[k].backend)) {
            tell(outcomes[k], says[k], std::move(code));
        }
    }
}

}  // namespace

std::vector<TrialOutcome> runTogetherTrial(const std::vector<int>& devices,
                                           const std::vector<std::string>& listings,
                                           const std::vector<std::optional<CameraMode>>& modes,
                                           Preview preview, std::ostream& out, std::ostream& err) {
    if (preview == Preview::Window && !previewPossible()) preview = Preview::NoDisplay;
    std::vector<TogetherCamera> cameras;
    for (std::size_t k = 0; k < devices.size(); ++k) {
        TogetherCamera camera;
        camera.deviceIndex = devices[k];
        camera.listing = listings[k];
        camera.mode = modes[k];
        camera.ask = cameraQuestions(devices[k]);
        const int device = devices[k];
        camera.open = [device] { return openCamera(device, cameraApi()); };
        cameras.push_back(std::move(camera));
    }
    return runTogetherTrialOn(cameras, preview, out, err, openCamera);
}

std::vector<TrialOutcome> runTogetherTrialOn(std::vector<TogetherCamera> cameras, Preview preview,
                                             std::ostream& out, std::ostream& err,
                                             const CameraOpener& reopen) {
    const std::size_t count = cameras.size();
    std::mutex saying;
    std::vector<Say> says;
    for (const TogetherCamera& camera : cameras) {
        says.push_back(sayFor(err, saying, camera.deviceIndex));
    }
    std::vector<TrialOutcome> outcomes(count);
    std::vector<CameraRead> reads(count);
    DecoderTally decoder;
    const bool showPreview = readTogether(cameras, preview, says, outcomes, reads, decoder);

    // Each camera's block and what was read from it, in the order given.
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
    if (reopen) {
        for (std::size_t k = 0; k < count; ++k) {
            proveWayOut(cameras, outcomes, k, says, reopen);
        }
    }
    return outcomes;
}
