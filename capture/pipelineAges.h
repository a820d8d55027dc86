// The ages of the frames a GStreamer pipeline hands its sink at a program's pace, from the
// buffers' own times: what OpenCV's GStreamer back end does not tell.
#pragma once

#include <optional>
#include <string>

#include "diagnosis/frameAge.h"

// Runs `pipeline` (whose last element is an appsink) and takes a sample every `workMs`, as a
// program that works that long on each frame does, for `seconds` after the first; each frame's
// age is the steady clock less the buffer's time on the pipeline's clock. None where GStreamer
// is not part of this build.
std::optional<PaceRead> readPipelineAges(const std::string& pipeline, double workMs,
                                         double seconds);
