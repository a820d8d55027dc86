// A camera read as a program that works on each frame reads it: read, then the work, again and
// again; as the frames come, or with a remedy for old frames.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/modeRead.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/frameAge.h"

// Opens a GStreamer pipeline through OpenCV's GStreamer back end.
using PipelineOpener = std::function<std::shared_ptr<cv::VideoCapture>(const std::string&)>;

// How a read at the program's pace goes.
struct PacePlan {
    std::string remedy = remedies::asItComes;  // one of `remedies`
    double workMs = 0;                         // the program's work on each frame
    double seconds = 2;                        // how long frames are taken, after the first
    int grabs = 1;                             // grab-ahead: grabs a frame
};

// Opens camera `deviceIndex` through `api`, asks for `mode` when there is one, and reads it
// by `plan`, each frame's age taken from the driver's time of it (CAP_PROP_POS_MSEC, which
// V4L2 gives on the steady clock); then releases it. What the library raises ends the read
// and is kept in `error`.
PaceRead readAtPace(const CameraOpener& open, int deviceIndex, int api,
                    const std::optional<CameraMode>& mode, const PacePlan& plan);

// Reads `pipeline` through OpenCV's GStreamer back end as a program would (read, then the
// work), to prove it opens and delivers, and at what rate; GStreamer's back end does not give
// a frame's own time, so the ages come from `readPipelineAges`.
PaceRead readPipelineAtPace(const PipelineOpener& open, const std::string& pipeline,
                            const PacePlan& plan);
