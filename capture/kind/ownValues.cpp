// Reads a camera's frames as OpenCV converts them, then its own values.
#include "capture/kind/ownValues.h"

#include <exception>
#include <memory>
#include <opencv2/videoio.hpp>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"

namespace {

// Frames read with the conversion off: the first may still be one converted before it.
constexpr int ownFramesRead = 3;

// The back end that opened `capture`; empty where the library cannot say (a capture of a test's
// own, with no back end behind it).
std::string backendOf(const cv::VideoCapture& capture) {
    try {
        return capture.getBackendName();
    } catch (const cv::Exception&) {
        return {};
    }
}

bool readFrame(cv::VideoCapture& capture, cv::Mat& frame) {
    return capture.read(frame) && frame.rows > 0 && frame.cols > 0;
}

OwnValuesRead readNow(const CameraOpener& open, int deviceIndex, int api,
                      const std::optional<CameraMode>& mode) {
    OwnValuesRead read;
    std::shared_ptr<cv::VideoCapture> capture;
    try {
        capture = open(deviceIndex, api);
        read.opened = capture && capture->isOpened();
        if (!read.opened) return read;
        read.backend = backendOf(*capture);
        if (mode) askForMode(*capture, *mode);
        cv::Mat frame;
        if (readFrame(*capture, frame)) read.converted = valuesOf(frame);
        read.convertOffTaken = capture->set(cv::CAP_PROP_CONVERT_RGB, 0);
        for (int k = 0; k < ownFramesRead && readFrame(*capture, frame); ++k) {
            ++read.ownFrames;
            read.own = valuesOf(frame);
            read.ownFrame = frame.clone();
        }
    } catch (const std::exception& error) {
        read.error = error.what();
    }
    if (capture) capture->release();
    return read;
}

}  // namespace

OwnValuesRead readOwnValues(const CameraOpener& open, int deviceIndex, int api,
                            const std::optional<CameraMode>& mode,
                            std::chrono::milliseconds limit) {
    return readWithinLimit<OwnValuesRead>(
        limit, [open, deviceIndex, api, mode] { return readNow(open, deviceIndex, api, mode); });
}
