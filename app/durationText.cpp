// Reads the text of --duration by hand, so that no locale and no exponent slips in.
#include "app/durationText.h"

#include <cctype>

namespace {

// NUMBER[s|m|h], and NUMBERms where `milliseconds`, in seconds; none for other text. `ceiling`
// bounds how long a number is read.
std::optional<double> parseTime(const std::string& text, double ceiling, bool milliseconds) {
    double unit = 1;
    std::string number = text;
    if (milliseconds && number.size() > 2 && number.compare(number.size() - 2, 2, "ms") == 0) {
        unit = 0.001;
        number.resize(number.size() - 2);
    } else if (!number.empty()) {
        switch (number.back()) {
            case 's':
                unit = 1;
                number.pop_back();
                break;
            case 'm':
                unit = 60;
                number.pop_back();
                break;
            case 'h':
                unit = 3600;
                number.pop_back();
                break;
            default:
                break;
        }
    }
    double value = 0;
    bool point = false;
    double scale = 0.1;  // the place of the next decimal, after the point
    int digits = 0;
    for (char c : number) {
        // A point is known by a flag: the place of a long run of decimals goes down to zero.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
        ++digits;
        if (!point) {
            value = value * 10 + (c - '0');
        } else {
            value += (c - '0') * scale;
            scale /= 10;
        }
        // A number this long is far beyond the ceiling, whatever its unit.
        if (value * unit > ceiling * 10) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    return value * unit;
}

}  // namespace

std::optional<double> parseDuration(const std::string& text) {
    const std::optional<double> seconds = parseTime(text, longestDurationSeconds, false);
    if (!seconds || *seconds < shortestDurationSeconds || *seconds > longestDurationSeconds) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> parseWork(const std::string& text) {
    const std::optional<double> seconds = parseTime(text, longestWorkSeconds, true);
    // A rounding error of the decimals does not push 1ms below its floor.
    if (!seconds || *seconds < shortestWorkSeconds * (1 - 1e-9) || *seconds > longestWorkSeconds) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> parseWorkText(const std::string& text) {
    // A ceiling far beyond any work, that still keeps the number from overflowing.
    return parseTime(text, 1e12, true);
}
