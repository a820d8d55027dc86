// What the targets that judge figures check of the findings they make: every figure a finite
// number, every sentence free of "nan" and "inf".
#pragma once

#include <cmath>
#include <string>

#include "diagnosis/finding.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

inline void requireSoundWords(const Findings& findings) {
    for (const Finding& finding : findings) {
        for (const auto& [name, value] : finding.facts.items()) {
            REQUIRE(!value.is_number() || std::isfinite(value.get<double>()));
        }
        const std::string sentence = sentenceOf(finding);
        REQUIRE(sentence.find("nan") == std::string::npos);
        REQUIRE(sentence.find("inf") == std::string::npos);
    }
}
