// The sentences of the long read, for the table of sentences: each from a finding's facts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

namespace longReadSentences {

// How many of the kernel's lines an event's sentence gives; the report holds them all.
constexpr std::size_t kernelLinesShown = 4;

std::string stall(const Facts& f);        // "long.stall"
std::string gone(const Facts& f);         // "long.gone"
std::string lost(const Facts& f);         // "long.lost"
std::string slow(const Facts& f);         // "long.slow"
std::string aged(const Facts& f);         // "long.aged"
std::string summary(const Facts& f);      // "long.summary"
std::string quiet(const Facts& f);        // "long.quiet"
std::string waitBound(const Facts& f);    // "long.wait-bound"
std::string codeRetry(const Facts& f);    // "long.code-retry"
std::string codeReopen(const Facts& f);   // "long.code-reopen"
std::string findAgain(const Facts& f);    // "long.find-again"
std::string noKernelLog(const Facts& f);  // "long.no-kernel-log"
std::string notRead(const Facts& f);      // "long.not-read"
std::string wentAway(const Facts& f);     // "long.went-away"

// The progress line, without its "webcam-check: ": how far, and for each camera its frames, its
// rate of late, or how long it has given no frame while it is silent, and its events so far
// ("device", "elapsedSeconds", "totalSeconds", "frames", "recentFps", "silent",
// "sinceFrameSeconds", "events"); `brief`, in as few words as a narrow terminal needs.
std::string progressLine(const std::vector<Facts>& cameras, bool brief = false);

}  // namespace longReadSentences
