// How long --duration reads, and --work's time a frame: a number of seconds, minutes or hours,
// as GNU timeout takes it, or of milliseconds.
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

// --work: a program's work on each frame, from a millisecond to 10 s.
constexpr double shortestWorkSeconds = 0.001;
constexpr double longestWorkSeconds = 10;

// Reads --work's TIME as parseDuration reads its own, or NUMBERms; none outside 1 ms to 10 s.
std::optional<double> parseWork(const std::string& text);

// Reads --work's TIME as parseWork does, however long or short: none only for text that is no
// time at all.
std::optional<double> parseWorkText(const std::string& text);
