// Standard error diverted while the frames are read, so that what libraries write there
// (libjpeg's complaints about every damaged frame) can be counted instead of flooding the
// terminal. The tool writes none of its own lines while it is diverted.
#pragma once

#include <string>

struct DivertedErrors {
    int saved = -1;  // the real standard error; -1 when nothing is diverted
    int pipe = -1;   // where standard error goes meanwhile
    std::string pending;  // the start of a line not ended yet
};

// Diverts standard error; where the platform cannot, nothing is diverted.
DivertedErrors divertStandardError();

// The whole lines written since the last call.
std::string takeDivertedLines(DivertedErrors& diverted);

// Writes `text` where standard error really goes.
void passThrough(const DivertedErrors& diverted, const std::string& text);

// Puts standard error back, and returns what was written and not taken yet.
std::string restoreStandardError(DivertedErrors& diverted);
