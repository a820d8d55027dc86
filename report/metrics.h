// The run's outcome for Prometheus, in the text format the node exporter's textfile collector
// reads from its folder's *.prom files.
#pragma once

#include <string>

#include "diagnosis/finding.h"
#include "report/fileWritten.h"

// What the run's JSON document `report` holds, as metrics named webcam_check_*: the exit
// status, when the run started (`startedAt`, seconds since the epoch) and how long it took, and
// per camera tried its verdict, whether it opened, the frames read, their rate, and a count of
// each finding; the cameras' labels are their identity (number, links, USB ids), never free
// text.
std::string metricsText(const Facts& report, int exitStatus, double startedAt, double seconds);

// Writes `text` to `file` as the collector wants it: whole or not at all, through a temporary
// file in the same folder renamed over it. Says which, as "metrics.written" or
// "metrics.not-written".
FileWritten writeMetricsFile(const std::string& file, const std::string& text);
