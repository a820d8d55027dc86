// The sentences of the frames' age at a program's pace, for the table of sentences: each from a
// finding's facts.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/finding.h"

namespace freshnessSentences {

std::string read(const Facts& f);          // "fresh.read"
std::string best(const Facts& f);          // "fresh.best"
std::string code(const Facts& f);          // "fresh.code": a line of code, its place said after it
std::string none(const Facts& f);          // "fresh.none"
std::string bufferOne(const Facts& f);     // "fresh.buffer-one"
std::string notRead(const Facts& f);       // "fresh.not-read"
std::string leftOut(const Facts& f);       // "fresh.left-out"
std::string defaultFresh(const Facts& f);  // "fresh.default-fresh"

// One line of a remedy's code and where it goes in a program that reads a camera in a loop:
// "top" (of the file), "open" (opens the camera), "opened" (once it is open), "read" (in place
// of each read, which sets ok and frame), "release" (before camera.release()).
struct CodeLine {
    std::string place;
    std::string code;
};

// The lines of remedy "remedy" in "language" for camera "device" through "backend" (its
// "grabs", its "pipeline"; the "mode" and "order" the camera is opened with, where given).
std::vector<CodeLine> remedyCode(const Facts& f);

}  // namespace freshnessSentences
