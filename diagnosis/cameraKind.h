// What a program gets from a camera that is not a colour one (infrared, thermal, depth), as
// read from the camera itself.
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devices/cameraKind.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/finding.h"

// The OpenCV type of one frame and the range of its values.
struct FrameValues {
    int type = -1;  // CV_8UC3, CV_16UC1...; -1 for no frame
    cv::Size size;
    double lowest = 0;
    double highest = 0;
};

// A camera read after the trial: a frame as OpenCV converts it by default, then frames of the
// camera's own values, asked with CAP_PROP_CONVERT_RGB 0.
struct OwnValuesRead {
    bool finished = true;  // false when the read did not end within its deadline
    bool opened = false;
    std::string backend;           // the back end that opened it, as OpenCV names it
    FrameValues converted;         // the first frame, as a program gets it by default
    bool convertOffTaken = false;  // what set(CAP_PROP_CONVERT_RGB, 0) answered
    FrameValues own;               // the last frame read after it
    int ownFrames = 0;             // how many frames came after it
    std::string error;             // what the library raised, when it did
    cv::Mat ownFrame;              // that last frame, for the report's picture
};

// The type and the value range of `frame`; type -1 for an empty one.
FrameValues valuesOf(const cv::Mat& frame);

// The kind of camera that offers `offers`.
CameraKind kindOfOffers(const std::vector<FormatOffer>& offers);

// "kind.values": camera `deviceIndex`, of `kind`, offering `offers`, read as `read` tells
// through `backend`; `colourCameras` are the machine's colour cameras by number, where the
// platform tells them. With the "kind.code" lines that read its own values (C++, then Python)
// where that read proved them.
Findings judgeOwnValues(int deviceIndex, CameraKind kind, const std::vector<FormatOffer>& offers,
                        const OwnValuesRead& read,
                        const std::optional<std::vector<int>>& colourCameras,
                        const std::string& backend);

// "open.format-not-read": camera `deviceIndex` opens as a node, but OpenCV's back end converts
// none of the formats it offers (a depth camera's Z16); `converted` lists those it does. None
// where the camera offers one of them, or nothing at all.
std::optional<Finding> explainUnreadFormats(int deviceIndex, const std::vector<FormatOffer>& offers,
                                            const std::vector<std::string>& converted,
                                            const std::optional<std::vector<int>>& colourCameras,
                                            const std::string& backend = "V4L2");

// "kind.not-read": camera `deviceIndex` is of `kind`, told by `offers`, and nothing more was read
// of it (--verdict-only).
Finding kindNotRead(int deviceIndex, CameraKind kind, const std::vector<FormatOffer>& offers);
