// The sentences of the user's own Python, for the table of sentences: each from a finding's
// facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace pythonSentences {

std::string cv2(const Facts& f);           // "python.cv2"
std::string noCv2(const Facts& f);         // "python.no-cv2"
std::string noGui(const Facts& f);         // "python.no-gui"
std::string camera(const Facts& f);        // "python.camera"
std::string shadowed(const Facts& f);      // "python.shadowed"
std::string noAnswer(const Facts& f);      // "python.no-answer"
std::string storeAlias(const Facts& f);    // "python.store-alias"
std::string relativePath(const Facts& f);  // "python.relative-path"

}  // namespace pythonSentences
