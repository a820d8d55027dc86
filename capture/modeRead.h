// A short read of one camera, in a mode asked for or as OpenCV opens it on its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraModes.h"

namespace cv {
class VideoCapture;
}

// Opens camera `deviceIndex` through back end `api` (cv::CAP_ANY: the one OpenCV chooses).
using CameraOpener = std::function<std::shared_ptr<cv::VideoCapture>(int deviceIndex, int api)>;

// Opens a real camera.
std::shared_ptr<cv::VideoCapture> openCamera(int deviceIndex, int api);

// The properties a mode sets, in the order this platform's camera back end takes them.
std::vector<int> modePropertyOrder();

// Their names without the CAP_PROP_ prefix, in that order: "FOURCC", "FRAME_WIDTH", ...
std::vector<std::string> modePropertyNames();

// "V4L2", "GSTREAMER": a back end's name, as OpenCV gives it.
std::string backendNameOf(int api);

// Sets the properties of `mode` on `capture`, in the back end's order.
void askForMode(cv::VideoCapture& capture, const CameraMode& mode);

// Reads frames by the trial's rule (a frame counts only when the library says it delivered one,
// with rows and columns) until it has a few and about a second of them, or a read fails.
ModeRead readBurst(cv::VideoCapture& capture);

// Opens camera `deviceIndex` through `api`, asks for `mode` when there is one, reads a burst,
// reads back what the back end reports and releases the camera. What the library raises ends
// the read and is kept in the result.
ModeRead readCamera(const CameraOpener& open, int deviceIndex, int api,
                    const std::optional<CameraMode>& mode);
