// The words for people: one sentence for each finding, as standard error shows it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

// The sentence a person reads for `finding`, outside text as it came.
std::string sentenceOf(const Finding& finding);

// Every finding's identifier that has a sentence, in order: each kind of finding the tool makes.
std::vector<std::string> findingIds();

// Writes `finding` as one "webcam-check: " line on `err`.
void writeFinding(std::ostream& err, const Finding& finding);
