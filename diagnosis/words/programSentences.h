// The sentences of what a program gets, for the table of sentences: each from a finding's facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace programSentences {

std::string waiting(const Facts& f);           // "waiting"
std::string defaultBackend(const Facts& f);    // "default.backend"
std::string defaultNotOpened(const Facts& f);  // "default.not-opened"
std::string passedOver(const Facts& f);        // "default.passed-over"
std::string keptNode(const Facts& f);          // "default.kept-node"
std::string modeTried(const Facts& f);         // "modes.tried"
std::string modeCode(const Facts& f);          // "modes.code"
std::string libraryOutput(const Facts& f);     // "read.library-output"
std::string modeAsked(const Facts& f);         // "mode.asked"

}  // namespace programSentences
