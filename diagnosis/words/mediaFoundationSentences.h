// The sentences of what a program meets through Media Foundation, for the table of sentences:
// each from a finding's facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace mediaFoundationSentences {

std::string none(const Facts& f);            // "msmf.none"
std::string otherNumber(const Facts& f);     // "msmf.other-number"
std::string directShowOnly(const Facts& f);  // "msmf.dshow-only"
std::string onlyThere(const Facts& f);       // "msmf.mf-only"
std::string reopened(const Facts& f);        // "msmf.reopened"
std::string reopenedCode(const Facts& f);    // "msmf.reopened-code"
std::string modes(const Facts& f);           // "msmf.modes"
std::string settings(const Facts& f);        // "msmf.settings"

}  // namespace mediaFoundationSentences
