// The long read of --duration, told on standard error: what it tries, each event as it ends,
// the progress, then the summary and the lines a program needs.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "capture/longRead/longRead.h"
#include "diagnosis/finding.h"
#include "diagnosis/longRead.h"

// What the long read of some cameras came to.
struct LongReadResult {
    std::vector<LongReadRecord> records;  // one a camera, in the order given
    std::vector<Findings> judged;         // each camera's summary and lines, in that order
    Findings notes;                       // what was said of the long read as a whole
    int signal = 0;                       // the signal that ended it; 0: the time did
};

// Reads `cameras` on for `seconds`. The progress line goes to `err` over itself on a terminal,
// as a plain line every minute elsewhere, and not at all when `progressOnlyOnTerminal` and
// standard error is no terminal.
using LongReader =
    std::function<LongReadResult(const std::vector<LongReadCamera>& cameras, double seconds,
                                 bool progressOnlyOnTerminal, std::ostream& err)>;

// The long read through the tool's back end, the kernel's log and the signals of this machine.
LongReadResult readCamerasOn(const std::vector<LongReadCamera>& cameras, double seconds,
                             bool progressOnlyOnTerminal, std::ostream& err);

// The progress line for a terminal of `columns` (none: as wide as it needs), without a line
// end: whole when it fits, else in brief, else cut to fit.
std::string fittedProgressLine(const std::vector<Facts>& progress, std::optional<int> columns);

// Whether a progress line is worth writing now: on a terminal while the read goes on; elsewhere
// (a line a minute) not once every camera reached its end, where the summary follows at once.
bool progressWanted(const std::vector<LongReadProgress>& progress, bool terminal);

// The exit status of a run whose trials ended with `status`, after `result`: 128 and the
// signal's number when one ended it, 5 when a camera stalled, went away or fell behind after a
// trial that passed, `status` otherwise.
int longReadStatus(int status, const LongReadResult& result);
