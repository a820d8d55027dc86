// The program lines the tool gives, in C++ and in Python: what a finding's "code" fact holds,
// made by the judge that names them, for standard error, the JSON report and the page alike.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/finding.h"

// One language's lines of a finding's "code": {"language": "C++", "lines": "..."}, the lines as
// a program holds them.
Facts programLines(const std::string& language, const std::string& lines);

// The lines in `language` ("C++", "Python") of the "code" among `facts`; empty where it gives none.
std::string linesIn(const Facts& facts, const std::string& language);

// The line that opens camera "device" through "backend" in "language" ("C++", "Python") and,
// where "mode" and "order" are given, asks for that mode as the back end takes it.
std::string openingLines(const Facts& f);

// One line of a remedy's code and where it goes in a program that reads a camera in a loop:
// "top" (of the file), "open" (opens the camera), "opened" (once it is open), "read" (in place
// of each read, which sets ok and frame), "release" (before camera.release()).
struct RemedyLine {
    std::string place;
    std::string code;
};

// The lines of remedy "remedy" in "language" for camera "device" through "backend" (its
// "grabs", its "pipeline"; the "mode" and "order" the camera is opened with, where given), in
// the order they come in a program.
std::vector<RemedyLine> remedyLines(const Facts& f);
