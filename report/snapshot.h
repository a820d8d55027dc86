// The last frame the trial read, written as an image for a user who could not watch.
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "diagnosis/finding.h"
#include "report/fileWritten.h"

// Why `file` cannot take a snapshot before anything is tried: its folder does not exist, or it
// is a folder itself. None when it may be written.
std::optional<std::string> snapshotPathProblem(const std::string& file);

// Writes `frame` to `file`, as JPEG when the name ends in .jpg or .jpeg and as PNG otherwise:
// "snapshot.written", or "snapshot.not-written" with the system's reason.
FileWritten writeSnapshot(const std::string& file, const cv::Mat& frame);
