// How long --duration reads: a number of seconds, minutes or hours, as GNU timeout takes it.
#pragma once

#include <optional>
#include <string>

// The longest long read: a day.
constexpr double longestDurationSeconds = 24 * 60 * 60;

// Reads NUMBER[s|m|h] (a bare number is seconds; decimals allowed, as 1.5m) into seconds.
// None for any other text, for zero, and for more than a day.
std::optional<double> parseDuration(const std::string& text);
