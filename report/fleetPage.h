// The page of many machines: one HTML file that shows each host's cameras side by side, opens
// anywhere, runs nothing and fetches nothing.
#pragma once

#include <string>

#include "diagnosis/finding.h"

// The page of `summary` (as fleetSummary makes it): a table of hosts and their cameras with the
// verdict, the kind, the mode and pace read and the main reason of a failure, the failures
// first; each reason with the hosts it came on; the documents left out and why. Every text from
// the documents is escaped.
std::string fleetPage(const Facts& summary, const std::string& toolVersion);
