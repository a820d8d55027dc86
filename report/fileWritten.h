// What writing one of the tool's files gave: whether it was written, and the finding that says so.
#pragma once

#include "diagnosis/finding.h"

struct FileWritten {
    bool written = false;
    Finding finding;  // "report.written", or why it was not, with the system's reason
};
