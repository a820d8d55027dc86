// The words for people: one sentence for each finding, as standard error shows it.
#pragma once

#include <iosfwd>
#include <string>

#include "diagnosis/finding.h"

// The sentence a person reads for `finding`, outside text as it came.
std::string sentenceOf(const Finding& finding);

// Writes `finding` as one "webcam-check: " line on `err`.
void writeFinding(std::ostream& err, const Finding& finding);
