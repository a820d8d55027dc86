// --fleet: the documents of many machines gathered into one page, or one document.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "app/arguments.h"
#include "report/fleetSummary.h"

// The hosts under `path`: a folder of hosts' folders (each host's *.json documents, and a
// no-document.txt that says why there is none), documents beside them (each a host of its own,
// named by the machine it speaks of), or one document.
std::vector<FleetHost> fleetHosts(const std::filesystem::path& path);

// Reads the documents under --fleet's path, tells each left out on `err`, writes the page to
// --report's file and with --json the summary to `out`. Returns the exit status: 0, 2 when the
// path is not there, 3 when the page could not be written.
int runFleet(const Arguments& arguments, std::ostream& out, std::ostream& err);
