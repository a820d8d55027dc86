// Reads the text of --duration by hand, so that no locale and no exponent slips in.
#include "app/durationText.h"

#include <cctype>

std::optional<double> parseDuration(const std::string& text) {
    double unit = 1;
    std::string number = text;
    if (!number.empty()) {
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
        // A number this long is far beyond a day, whatever its unit.
        if (value * unit > longestDurationSeconds * 10) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    const double seconds = value * unit;
    if (seconds < shortestDurationSeconds || seconds > longestDurationSeconds) return std::nullopt;
    return seconds;
}
