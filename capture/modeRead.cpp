// Reads a camera for a moment, in a mode asked for, by the trial's frame rule.
#include "capture/modeRead.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <opencv2/videoio.hpp>
#include <opencv2/videoio/registry.hpp>
#include <utility>

#include "capture/cameraPlatform.h"
#include "capture/decoderWatch.h"
#include "diagnosis/cameraControls.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/decoderMessages.h"
#include "diagnosis/libraryMessages.h"
#include "diagnosis/pictureCheck.h"

namespace {

using Clock = std::chrono::steady_clock;

// Enough to measure a rate: a few frames over about a second, and no more than this many.
constexpr int fewestFrames = 3;
constexpr double measuringSeconds = 1.0;
constexpr int mostFrames = 30;
// A mode slower than a frame in this long has shown what it gives once it gave one.
constexpr double slowestSeconds = 8.0;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool enough(int frames, double sinceFirst, double sinceStart) {
    return frames >= mostFrames || (frames >= fewestFrames && sinceFirst >= measuringSeconds) ||
           (frames > 0 && sinceStart >= slowestSeconds);
}

unsigned int fourccCode(const std::string& name) {
    return cv::VideoWriter::fourcc(name[0], name[1], name[2], name[3]);
}

}  // namespace

std::shared_ptr<cv::VideoCapture> openCamera(int deviceIndex, int api) {
    return std::make_shared<cv::VideoCapture>(deviceIndex, api);
}

std::vector<std::string> modePropertyNames() {
    std::vector<std::string> names;
    for (int property : modePropertyOrder()) names.push_back(propertyName(property));
    return names;
}

std::string backendNameOf(int api) {
    return cv::videoio_registry::getBackendName(static_cast<cv::VideoCaptureAPIs>(api));
}

void askForMode(cv::VideoCapture& capture, const CameraMode& mode) {
    for (int property : modePropertyOrder()) {
        switch (property) {
            case cv::CAP_PROP_FOURCC:
                if (mode.setFourcc && !paddedFourcc(mode.fourcc).empty()) {
                    capture.set(property, fourccCode(paddedFourcc(mode.fourcc)));
                }
                break;
            case cv::CAP_PROP_FRAME_WIDTH:
                capture.set(property, mode.size.width);
                break;
            case cv::CAP_PROP_FRAME_HEIGHT:
                capture.set(property, mode.size.height);
                break;
            case cv::CAP_PROP_FPS:
                if (mode.fps > 0) capture.set(property, mode.fps);
                break;
        }
    }
}

ModeRead readBurst(cv::VideoCapture& capture) {
    ModeRead read;
    read.opened = true;
    PictureTally picture;
    cv::Mat frame;
    const Clock::time_point start = Clock::now();
    Clock::time_point first = start;
    Clock::time_point last = start;
    // As in the trial, the decoder's complaints about damaged frames are counted, not shown.
    DecoderTally decoder;
    DivertedErrors diverted = divertStandardError();
    try {
        while (!enough(read.frames, secondsBetween(first, last), secondsBetween(start, last))) {
            const bool delivered = capture.grab() && capture.retrieve(frame);
            sortDivertedLines(diverted, decoder);
            if (!delivered || frame.rows <= 0 || frame.cols <= 0) break;
            last = Clock::now();
            if (read.frames == 0) first = last;
            tallyFrame(picture, frame);
            read.frameType = frame.type();
            ++read.frames;
        }
    } catch (const std::exception& error) {
        // A failing read ends the burst as an empty frame does; what was read stands.
        read.error = error.what();
    }
    endDiversion(diverted, decoder);
    read.damagedFrames = decoder.damagedFrames;
    read.seconds = secondsBetween(start, Clock::now());
    read.size = picture.size;
    if (read.frames > 1 && last > first) read.fps = (read.frames - 1) / secondsBetween(first, last);
    read.black = pictureBlack(picture);
    return read;
}

ModeRead readCamera(const CameraOpener& open, int deviceIndex, int api,
                    const std::optional<CameraMode>& mode) {
    ModeRead read;
    const std::string node = cameraNode(deviceIndex);
    const std::vector<int> heldBefore = descriptorsOf(node);
    // What the libraries write from the opening to the release (GStreamer's complaints about a
    // pipeline OpenCV abandoned, among others) is sorted, not shown as it comes.
    DivertedErrors diverted = divertStandardError();
    try {
        const Clock::time_point start = Clock::now();
        const std::shared_ptr<cv::VideoCapture> capture = open(deviceIndex, api);
        read.opened = capture && capture->isOpened();
        read.openSeconds = secondsBetween(start, Clock::now());
        // A camera that did not open still has what the libraries wrote sorted below.
        if (read.opened) {
            read.backend = backendNameOf(static_cast<int>(capture->get(cv::CAP_PROP_BACKEND)));
            if (mode) askForMode(*capture, *mode);
            ModeRead burst = readBurst(*capture);
            burst.openSeconds = read.openSeconds;
            burst.backend = read.backend;
            read = std::move(burst);
            read.reportedFourcc =
                fourccText(static_cast<unsigned int>(capture->get(cv::CAP_PROP_FOURCC)));
            read.reportedSize = cv::Size(static_cast<int>(capture->get(cv::CAP_PROP_FRAME_WIDTH)),
                                         static_cast<int>(capture->get(cv::CAP_PROP_FRAME_HEIGHT)));
            read.reportedFps = capture->get(cv::CAP_PROP_FPS);
            capture->release();
        }
    } catch (const std::exception& error) {
        // The capture releases the camera when it goes.
        read.error = error.what();
    }
    passThrough(diverted,
                sortLibraryOutput(read.library, restoreStandardError(diverted), openCvLogAsked()));
    // OpenCV 4.6's GStreamer back end keeps a descriptor of the node after its release (its
    // buffer pool's): the node would stay taken, and a camera plugged in again would come back
    // under another number.
    for (const int fd : descriptorsOf(node)) {
        if (std::find(heldBefore.begin(), heldBefore.end(), fd) != heldBefore.end()) continue;
        letGoOfDescriptor(fd);
        ++read.descriptorsLeft;
    }
    return read;
}
