// Minutes, not seconds: cameras read on after their trial as a program's main loop reads them,
// each stall, absence and slow stretch kept with its moment, and a failed read recovered as a
// careful program recovers it.
#pragma once

#include <string>
#include <vector>

#include "capture/longRead/longReadTypes.h"
#include "diagnosis/longRead.h"

// Reads `cameras` together, each from a capture opened anew (OpenCV let go of it after the
// trial) on a thread of its own, for `limits.seconds` or until a stop is asked. Meanwhile what
// libraries write on standard error is diverted and counted (OpenCV's warnings among it), and
// the calling thread tells each event as it ends. Returns each camera's record.
std::vector<LongReadRecord> runLongRead(const std::vector<LongReadCamera>& cameras,
                                        const LongReadLimits& limits, const LongReadWorld& world,
                                        const LongReadWatch& watch);

// The world outside tests: the tool's back end, each camera found again by what stays the same
// across a replug, the steady clock, Ctrl+C and SIGTERM as `stopSignal` notes them.
LongReadWorld cameraWorld();

// Whether OpenCV opens a camera by `path` (a /dev/v4l/by-id/ link) through the tool's back end
// and reads a frame from it.
bool opensByPath(const std::string& path);
