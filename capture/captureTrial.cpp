// Opens the camera, reads and previews up to 60 frames, and writes the verdict.
#include "capture/captureTrial.h"

#include <exception>
#include <iostream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/highgui.hpp>
#include <opencv2/videoio.hpp>

#include "capture/cameraPlatform.h"

namespace {

constexpr int trialLength = 60;
constexpr int waitAfterFrameMs = 30;
const char* const windowName = "Preview";

// Runs a library call that the trial outlives when it fails. Nothing else reports
// such a failure, so it is told on standard error; standard output stays the dialogue's.
template <typename Call>
void outlive(Call call) {
    try {
        call();
    } catch (const std::exception& error) {
        std::cerr << "webcam-check: " << error.what() << std::endl;
    }
}

// Creates the preview window; false when the window library cannot show one here.
bool createPreviewWindow() {
    try {
        cv::namedWindow(windowName, cv::WINDOW_AUTOSIZE);
        return true;
    } catch (const cv::Exception& error) {
        std::cerr << "webcam-check: " << error.what() << std::endl;
        return false;
    }
}

// Reads until a frame is unusable, a pass throws, or the trial length is reached. A frame
// counts only when the library says it delivered one: some back ends hand out their last
// buffer again, full size, when no new frame came.
int readFrames(cv::VideoCapture& capture, bool showPreview) {
    cv::Mat frame;
    int frameCount = 0;
    while (frameCount < trialLength) {
        try {
            if (!capture.grab() || !capture.retrieve(frame)) break;
            if (frame.rows <= 0 || frame.cols <= 0) break;
            if (showPreview) {
                cv::imshow(windowName, frame);
                cv::waitKey(waitAfterFrameMs);
            }
            ++frameCount;
        } catch (...) {
            break;  // a failing pass is an unreadable camera, as an empty frame is
        }
    }
    return frameCount;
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
    const bool showPreview = previewPossible();
    cv::VideoCapture capture;
    outlive([&] { capture.open(deviceIndex, cameraApi()); });
    runCaptureTrialOn(capture, showPreview, std::cout);
}

void runCaptureTrialOn(cv::VideoCapture& capture, bool previewWanted, std::ostream& out) {
    bool opened = false;
    outlive([&] { opened = capture.isOpened(); });
    if (!opened) {
        out << "Device could not be opened. Press Enter to exit." << std::endl;
        return;
    }
    out << "Device succesfully opened!" << std::endl;
    out << "Attempting to read image data..." << std::endl;
    out << std::endl;

    const bool showPreview = previewWanted && createPreviewWindow();
    if (!showPreview) {
        out << "No display found: reading the frames without a preview window." << std::endl;
    }
    const int frameCount = readFrames(capture, showPreview);
    if (showPreview) outlive([] { cv::destroyAllWindows(); });
    outlive([&] { capture.release(); });

    writeVerdict(out, frameCount == trialLength);
    out << "Press Enter to exit." << std::endl;
}
