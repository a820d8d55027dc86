// The sentences of a run checked among many machines' (a camera named by its path, the run's
// time limit, the metrics), for the table of sentences: each from a finding's facts.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace fleetSentences {

std::string named(const Facts& f);              // "devices.named"
std::string timeLimit(const Facts& f);          // "run.time-limit"
std::string metricsWritten(const Facts& f);     // "metrics.written"
std::string metricsNotWritten(const Facts& f);  // "metrics.not-written"
std::string leftOut(const Facts& f);            // "fleet.left-out"
std::string noDocument(const Facts& f);         // "fleet.no-document"

}  // namespace fleetSentences
