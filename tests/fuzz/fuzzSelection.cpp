// The typed selection: the bounded line reader and the number rule, through the dialogue.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "app/dialogue.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

constexpr int deviceCount = 3;
constexpr std::size_t longestLine = 4096;

// The number rule written out again: blanks, one sign, decimal digits, in 32 bits; the line
// ends at its first zero byte, as the reader keeps it.
std::optional<long long> ruleNumber(std::string line) {
    line = line.substr(0, line.find('\0'));
    std::size_t at = line.find_first_not_of(" \t\v\f\r\n");
    if (at == std::string::npos) return std::nullopt;
    bool negative = false;
    if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
    long long value = 0;
    std::size_t digits = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at, ++digits) {
        value = value * 10 + (line[at] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    value = negative ? -value : value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    // 1. The number rule alone, on the whole input as one line.
    const std::optional<int> number = parseDeviceNumber(typed.substr(0, typed.find('\n')));
    const std::optional<long long> expected = ruleNumber(typed.substr(0, typed.find('\n')));
    REQUIRE(number.has_value() == expected.has_value());
    REQUIRE(!number || *number == *expected);

    // 2. The dialogue: the first line that the rule reads as a listed number is the one taken.
    std::istringstream in(typed);
    std::ostringstream out;
    std::optional<int> chosen;
    int trials = 0;
    runDialogue(
        in, out, [] { return DeviceList(deviceCount, "camera"); },
        [&](int deviceIndex) {
            chosen = deviceIndex;
            ++trials;
        });
    std::optional<int> first;
    int rejected = 0;
    std::istringstream lines(typed);
    for (std::string line; std::getline(lines, line);) {
        const std::optional<long long> value =
            line.size() <= longestLine ? ruleNumber(line) : std::nullopt;
        if (value && *value >= 0 && *value < deviceCount) {
            first = static_cast<int>(*value);
            break;
        }
        ++rejected;
    }
    REQUIRE(trials <= 1);
    REQUIRE(chosen == first);
    // One "Invalid number" for each line turned down before it.
    std::size_t invalid = 0;
    for (std::size_t at = out.str().find("Invalid number"); at != std::string::npos;
         at = out.str().find("Invalid number", at + 1)) {
        ++invalid;
    }
    REQUIRE(invalid == static_cast<std::size_t>(rejected));
    return 0;
}
