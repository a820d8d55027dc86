// How long --duration reads: a number of seconds, minutes or hours, as GNU timeout takes it.
#pragma once

#include <optional>
#include <string>

// The longest long read: a day.
constexpr double longestDurationSeconds = 24 * 60 * 60;
// The shortest: shorter, it could not tell a slow stretch (5 s below the trial's rate) from a
// camera that kept up, nor the rate by its stretches.
constexpr double shortestDurationSeconds = 5;

// Reads NUMBER[s|m|h] (a bare number is seconds; decimals allowed, as 1.5m) into seconds.
// None for any other text, for less than 5 s, and for more than a day.
std::optional<double> parseDuration(const std::string& text);
