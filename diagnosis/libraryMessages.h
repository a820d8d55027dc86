// What OpenCV and the libraries under it wrote to standard error while a camera was read again
// after the trial: noise about a pipeline OpenCV gave up on, and whatever else, sorted instead
// of shown as it came.
#pragma once

#include <optional>
#include <string>

#include "diagnosis/finding.h"

struct LibraryMessages {
    int abandoned = 0;  // paragraphs and lines about a pipeline OpenCV gave up on, dropped
    int unknown = 0;    // lines the tool does not know
    // GLib's complaints as OpenCV reads the format of a pipeline that agreed on none, dropped:
    // the back end that opened so and read no frame is asked why
    int unnegotiated = 0;
    std::string firstUnknown;
};

// Sorts `text`, all a read wrote (whole lines), into `messages`, and returns what passes on as it
// came: the tool's own lines, and OpenCV's log lines when the user asked for them with
// OPENCV_LOG_LEVEL (`openCvLogAsked`).
std::string sortLibraryOutput(LibraryMessages& messages, const std::string& text,
                              bool openCvLogAsked);

// "read.library-output" when the read of camera `deviceIndex` in step `step` ("default-backend",
// "mode") left lines the tool does not know: how many, and the first.
std::optional<Finding> judgeLibraryMessages(const LibraryMessages& messages, int deviceIndex,
                                            const std::string& step);
