// What the run came to as a whole, as the page says it first: its exit status and why, for one
// camera or several.
#pragma once

#include <string>

#include "diagnosis/finding.h"

// The run's outcome in a sentence ("the run ended with exit status 5: ..."), from the report's
// document and the exit status the tool ends with: which camera made it so, and how.
std::string runOutcomeSentence(const Facts& report, int exitStatus);

// How the page shades that sentence: "ok" for 0, "bad" where a camera did not deliver its
// trial, "warn" otherwise.
std::string runOutcomeShade(int exitStatus);
