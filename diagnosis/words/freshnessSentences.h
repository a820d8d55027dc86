// The sentences of the frames' age at a program's pace, for the table of sentences: each from a
// finding's facts.
#pragma once

#include <string>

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

}  // namespace freshnessSentences
