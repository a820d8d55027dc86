// The sentences of cameras that are not colour ones: what a program gets from each.
#pragma once

#include <string>

#include "diagnosis/finding.h"

namespace kindSentences {

std::string ownValues(const Facts& f);      // "kind.values"
std::string ownValuesCode(const Facts& f);  // "kind.code"
std::string formatNotRead(const Facts& f);  // "open.format-not-read"
std::string kindNotRead(const Facts& f);    // "kind.not-read"
// A black or flat picture of a camera that is not a colour one: what such a camera shows.
std::string pictureOfKind(const Facts& f, const std::string& measured);

}  // namespace kindSentences
