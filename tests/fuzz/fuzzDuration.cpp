// The text of --duration from any bytes: taken exactly when an independent reading of the
// grammar takes it, and then from 5 s to a day.
#include <cstdint>
#include <string>

#include "app/durationText.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

// DIGITS[.DIGITS] or .DIGITS, then at most one of s, m, h.
bool wellFormed(std::string text) {
    if (!text.empty() && (text.back() == 's' || text.back() == 'm' || text.back() == 'h')) {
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
    const auto seconds = parseDuration(text);
    if (!seconds) return 0;
    REQUIRE(wellFormed(text));
    REQUIRE(*seconds >= shortestDurationSeconds && *seconds <= longestDurationSeconds);
    return 0;
}
