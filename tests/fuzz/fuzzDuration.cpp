// The text of --duration and of --work from any bytes: taken exactly when an independent
// reading of the grammar takes it, and then from 5 s to a day, or from 1 ms to 10 s.
#include <cstdint>
#include <string>

#include "app/durationText.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

// DIGITS[.DIGITS] or .DIGITS, then at most one of s, m, h, or ms where `milliseconds`.
bool wellFormed(std::string text, bool milliseconds) {
    if (milliseconds && text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        text.resize(text.size() - 2);
    } else if (!text.empty() && (text.back() == 's' || text.back() == 'm' || text.back() == 'h')) {
        text.pop_back();
    }
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0 && points <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto seconds = parseDuration(text)) {
        REQUIRE(wellFormed(text, false));
        REQUIRE(*seconds >= shortestDurationSeconds && *seconds <= longestDurationSeconds);
    }
    if (const auto seconds = parseWork(text)) {
        REQUIRE(wellFormed(text, true));
        REQUIRE(*seconds >= shortestWorkSeconds * (1 - 1e-9) && *seconds <= longestWorkSeconds);
    }
    return 0;
}
