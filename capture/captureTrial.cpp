// Opens the camera, reads and previews up to 60 frames, and writes the verdict.
#include "capture/captureTrial.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>
#include <string>

#include "capture/cameraPlatform.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/pictureCheck.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int trialLength = 60;
constexpr int waitAfterFrameMs = 30;
const char* const windowName = "Preview";

// Runs a library call that the trial outlives when it fails. Nothing else reports
// such a failure, so it is told on `err`; standard output stays the dialogue's.
template <typename Call>
void outlive(std::ostream& err, Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        writeDiagnostic(err, error.what());
    }
}

// Writes the reasons `why` finds.
void tellWhy(std::ostream& err, const std::function<std::vector<std::string>()>& why) {
    outlive(err, [&] {
        for (const std::string& reason : why()) writeDiagnostic(err, reason);
    });
}

// Creates the preview window; false when the window library cannot show one here.
bool createPreviewWindow(std::ostream& err) {
    try {
        cv::namedWindow(windowName, cv::WINDOW_AUTOSIZE);
        return true;
    } catch (const cv::Exception& error) {
        writeDiagnostic(err,
                        std::string("the preview window could not be created: ") + error.what());
        return false;
    }
}

std::string seconds(Clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
    return text;
}

std::string frames(int count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

// Why read `frameCount + 1` gave no frame, after `elapsed`.
std::string failedReadReason(int frameCount, Clock::duration elapsed) {
    if (frameCount == 0) {
        return "no frame came from the camera: the first read failed after " + seconds(elapsed);
    }
    return "the camera stopped after " + frames(frameCount) + ": read " +
           std::to_string(frameCount + 1) + " failed after " + seconds(elapsed);
}

// Reads until a frame is unusable, a pass throws, or the trial length is reached, and
// tells on `err` why it stopped early. A frame counts only when the library says it
// delivered one: some back ends hand out their last buffer again, full size, when no new
// frame came. Every frame counted goes into `picture`.
int readFrames(cv::VideoCapture& capture, bool showPreview, PictureTally& picture,
               std::ostream& err) {
    cv::Mat frame;
    int frameCount = 0;
    while (frameCount < trialLength) {
        const Clock::time_point start = Clock::now();
        try {
            if (!capture.grab() || !capture.retrieve(frame) || frame.rows <= 0 || frame.cols <= 0) {
                writeDiagnostic(err, failedReadReason(frameCount, Clock::now() - start));
                break;
            }
            if (showPreview) {
                cv::imshow(windowName, frame);
                cv::waitKey(waitAfterFrameMs);
            }
            tallyFrame(picture, frame);
            ++frameCount;
        } catch (const std::exception& error) {
            // A failing pass is an unreadable camera, as an empty frame is.
            writeDiagnostic(err, "OpenCV raised an error on read " +
                                     std::to_string(frameCount + 1) + ": " + error.what());
            break;
        } catch (...) {
            writeDiagnostic(err, "an unknown error ended read " + std::to_string(frameCount + 1));
            break;
        }
    }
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

std::string backendName() {
    return cv::videoio_registry::getBackendName(static_cast<cv::VideoCaptureAPIs>(cameraApi()));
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

void runCaptureTrial(int deviceIndex) {
    const bool previewWanted = previewPossible();
    const auto capture = std::make_shared<cv::VideoCapture>();
    bool opened = false;
    outlive(std::cerr, [&] { opened = capture->open(deviceIndex, cameraApi()); });
    if (!opened) tellWhy(std::cerr, [deviceIndex] { return whyNotOpened(deviceIndex); });
    CameraQuestions ask;
    ask.whyNoFrame = [deviceIndex] { return whyNotOpened(deviceIndex); };
    ask.offers = [deviceIndex](cv::Size taken) { return offeredFormats(deviceIndex, taken); };
    runCaptureTrialOn(capture, previewWanted, std::cout, std::cerr, ask);
}

void runCaptureTrialOn(const std::shared_ptr<cv::VideoCapture>& capture, bool previewWanted,
                       std::ostream& out, std::ostream& err, const CameraQuestions& ask) {
    bool opened = false;
    outlive(err, [&] { opened = capture->isOpened(); });
    if (!opened) {
        out << "Device could not be opened. Press Enter to exit." << std::endl;
        return;
    }
    out << "Device succesfully opened!" << std::endl;
    out << "Attempting to read image data..." << std::endl;
    out << std::endl;

    const bool showPreview = previewWanted && createPreviewWindow(err);
    if (!showPreview) {
        out << "No display found: reading the frames without a preview window." << std::endl;
    }
    PictureTally picture;
    const Clock::time_point start = Clock::now();
    const int frameCount = readFrames(*capture, showPreview, picture, err);
    const Clock::duration elapsed = Clock::now() - start;
    const double elapsedSeconds = std::chrono::duration<double>(elapsed).count();
    if (showPreview) outlive(err, [] { cv::destroyAllWindows(); });
    TakenFormat taken;
    outlive(err, [&] { taken = takenFormat(*capture, picture.size, frameCount, elapsedSeconds); });
    bool released = false;
    outlive(err, [&] {
        released = releaseCamera(capture);
        if (!released) {
            writeDiagnostic(err, "the camera driver still holds the device: going on without it");
        }
    });

    // The camera is asked again only once OpenCV has let go of it.
    if (frameCount == 0 && released && ask.whyNoFrame) tellWhy(err, ask.whyNoFrame);
    if (frameCount > 0) {
        writeDiagnostic(err, describeFramesRead(frameCount, picture.size.width, picture.size.height,
                                                elapsedSeconds, backendName()));
        for (const std::string& line : judgePicture(picture)) writeDiagnostic(err, line);
    }
    if (frameCount > 0 && released && ask.offers) {
        outlive(err, [&] {
            for (const std::string& line : describeOffers(ask.offers(taken.size), taken)) {
                writeDiagnostic(err, line);
            }
        });
    }
    writeVerdict(out, frameCount == trialLength);
    out << "Press Enter to exit." << std::endl;
}

std::string describeFramesRead(int frameCount, int width, int height, double seconds,
                               const std::string& backend) {
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f s (%.1f fps)", seconds,
                  seconds > 0 ? frameCount / seconds : 0.0);
    return "read " + frames(frameCount) + " of " + std::to_string(width) + "x" +
           std::to_string(height) + " in " + rate + " through " + backend;
}
