// The sentences of findings, for tests that check them as a user reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/words/sentences.h"

inline std::vector<std::string> sentenceLines(const Findings& findings) {
    std::vector<std::string> lines;
    for (const Finding& finding : findings) lines.push_back(sentenceOf(finding));
    return lines;
}

// The sentence of a finding that may be missing; empty when it is.
inline std::string sentenceLine(const std::optional<Finding>& finding) {
    return finding ? sentenceOf(*finding) : std::string();
}
