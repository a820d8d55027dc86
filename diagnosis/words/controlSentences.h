// The sentences of a camera's settings, for the table of sentences: each from a finding's facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace controlSentences {

std::string proof(const Facts& f);         // "controls.proof"
std::string exposure(const Facts& f);      // "controls.exposure"
std::string exposureCode(const Facts& f);  // "controls.exposure-code"
std::string summary(const Facts& f);       // "controls.summary"
std::string noExposure(const Facts& f);    // "controls.no-exposure"
std::string notOpened(const Facts& f);     // "controls.not-opened"
std::string error(const Facts& f);         // "controls.error"

// The short words of a proof's verdict, for the column of a table: "taken: mean brightness
// 118 -> 171".
std::string proofInBrief(const Facts& f);

}  // namespace controlSentences
