// Standard error diverted while the frames are read, so that what libraries write there
// (libjpeg's complaints about every damaged frame) can be counted instead of flooding the
// terminal. The tool writes none of its own lines while it is diverted.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

struct DivertedErrors {
    int saved = -1;       // the real standard error; -1 when nothing is diverted
    int pipe = -1;        // where standard error goes meanwhile
    std::string pending;  // the start of a line not ended yet
};

// Diverts standard error; where the platform cannot, nothing is diverted.
DivertedErrors divertStandardError();

// The whole lines written since the last call.
std::string takeDivertedLines(DivertedErrors& diverted);

// Adds what the pipe holds now to `diverted.pending`, without waiting for more.
void readDivertedPipe(DivertedErrors& diverted);

// How many columns the terminal has now where standard error really goes (diverted or not);
// none when it is no terminal or does not say.
std::optional<int> divertedColumns(const DivertedErrors& diverted);

// Writes `text` where standard error really goes.
void passThrough(const DivertedErrors& diverted, const std::string& text);

// Puts standard error back, and returns what was written and not taken yet.
std::string restoreStandardError(DivertedErrors& diverted);

// Whether the user asked for OpenCV's own log lines (OPENCV_LOG_LEVEL): those pass on as they
// come when what a library wrote is sorted.
inline bool openCvLogAsked() { return std::getenv("OPENCV_LOG_LEVEL") != nullptr; }
