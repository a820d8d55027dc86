// What many machines' documents say together: each host's cameras and verdicts, the reasons
// counted across hosts, and the documents that could not be trusted.
#pragma once

#include <string>
#include <vector>

#include "diagnosis/finding.h"

// One document as it was found: the file it came from and its text.
struct FleetDocument {
    std::string file;
    std::string text;
};

// One host: its name (its folder's, or the file's when it came alone), its documents, and when
// it gave none, the note left beside where they would be (why the tool could not run there).
struct FleetHost {
    std::string name;
    std::vector<FleetDocument> documents;
    std::string note;
    bool unreadable = false;  // its folder could not be read
};

// The summary, as the fleet document's "fleet" member holds it: "hosts" (the failures first,
// each with its cameras, each with its verdict, kind, mode and pace and main reason), "findings"
// (each main reason with the hosts it came on), "rejected" (each document left out, and why).
// Nothing in a document is trusted: one that is damaged, not the tool's or of another format
// is left out and told; a field of the wrong type reads as missing.
Facts fleetSummary(const std::vector<FleetHost>& hosts);
