// The text of --duration: what GNU timeout takes, from 5 s to a day.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/durationText.h"

namespace {

// Bare numbers count as seconds, and s, m and h scale them: 1.5m is 1.5 x 60 = 90. The table holds
// both ends of the range, 5 and 86400, so a bound that became exclusive fails here. Digits may be
// missing on one side of the point, as in .5m and 10.
TEST(DurationText, TakesSecondsMinutesAndHours) {
    const struct {
        const char* text;
        double seconds;
    } taken[] = {{"90", 90}, {"90s", 90}, {"1.5m", 90}, {"2h", 7200},  {"24h", 86400},
                 {"5", 5},   {".5m", 30}, {"10.", 10},  {"007m", 420}, {"1440m", 86400}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.text);
        const std::optional<double> seconds = parseDuration(c.text);
        // A refused text ends the test here, before the empty optional would be dereferenced.
        ASSERT_TRUE(seconds.has_value());
        EXPECT_DOUBLE_EQ(*seconds, c.seconds);
    }
}

// The limits hold for the value in seconds, not the number typed: 0.05m is 3 s and 24.01h is 86436
// s, so both are refused.
TEST(DurationText, RefusesLessThanFiveSecondsMoreThanADayAndAnythingElse) {
    const std::vector<std::string> refused = {
        "", "0", "0s", "0.0m", "0.001", "4.99", "0.05m", "24.01h", "25h", "86401", "1d", "-1", "+1",
        "1e3", "1 m", " 1", "m", ".", "1..2", "1.2.3", "inf", "nan", "0x10", "1,5m", "10ms",
        "99999999999999999999999h",
        // a second point after more decimals than a double has places
        "1." + std::string(400, '4') + ".5"};
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseDuration(text).has_value());
    }
}

// Here ms is a unit, and both ends count: 1ms and 10s pass, 0.9ms and 10.001s do not.
TEST(WorkText, TakesMillisecondsToTenSeconds) {
    const struct {
        const char* text;
        double seconds;
    } taken[] = {{"1ms", 0.001}, {"150ms", 0.15}, {"0.15", 0.15}, {"2.5s", 2.5},
                 {"10s", 10},    {"10000ms", 10}, {".001", 0.001}};
    for (const auto& c : taken) {
        SCOPED_TRACE(c.text);
        const std::optional<double> seconds = parseWork(c.text);
        ASSERT_TRUE(seconds.has_value());
        EXPECT_DOUBLE_EQ(*seconds, c.seconds);
    }
    for (const std::string text :
         {"0ms", "0.9ms", "10.001s", "1m", "ms", "150 ms", "150MS", "-1ms", "1e2ms", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseWork(text).has_value());
    }
}

}  // namespace
