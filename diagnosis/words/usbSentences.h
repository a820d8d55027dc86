// The sentences of USB bandwidth: a stream refused beside others, and the way out proven.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace usbSentences {

std::string bandwidthRefused(const Facts& f);  // "open.usb-bandwidth"
std::string wayOut(const Facts& f);            // "together.way-out"
std::string noWayOut(const Facts& f);          // "together.no-way-out"

}  // namespace usbSentences
