// The long read's progress line on a terminal: whole where it fits, in brief where it does not,
// cut where even that is too long, never as wide as the terminal, so that it never wraps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/longReadRun.h"

namespace {

Facts camera(int device, long long frames) {
    return {
        {"device", device},  {"elapsedSeconds", 1.6}, {"totalSeconds", 90},     {"frames", frames},
        {"recentFps", 12.1}, {"silent", false},       {"sinceFrameSeconds", 0}, {"events", 0}};
}

TEST(ProgressLine, FitsTheTerminalItIsWrittenOn) {
    const std::vector<Facts> one{camera(0, 10)};
    const std::vector<Facts> two{camera(0, 10), camera(2, 12345)};
    const std::string whole =
        "webcam-check: long read 1.6 s of 1 min 30 s: 10 frames, 12.1 fps lately, 0 events";
    ASSERT_EQ(whole.size(), 81u);  // one too many for an 80-column terminal as it was
    EXPECT_EQ(fittedProgressLine(one, std::nullopt), whole);
    EXPECT_EQ(fittedProgressLine(one, 120), whole);
    EXPECT_EQ(fittedProgressLine(one, 80), "webcam-check: 1.6 s/1 min 30 s: 10 fr, 12.1 fps, 0 ev");
    const struct {
        const std::vector<Facts>& progress;
        int columns;
    } cases[] = {{one, 80}, {one, 60}, {one, 40}, {one, 20},
                 {one, 1},  {two, 80}, {two, 60}, {two, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress.size()) + " cameras, " + std::to_string(c.columns) +
                     " columns");
        const std::string line = fittedProgressLine(c.progress, c.columns);
        EXPECT_LT(line.size(), static_cast<std::size_t>(std::max(c.columns, 2)));
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.rfind("webcam-check: ", 0) == 0, c.columns > 14);
    }
}

}  // namespace

namespace {

// Off a terminal the line a minute is left out once every camera reached its end: the summary
// that repeats it follows at once.
TEST(ProgressLine, OffATerminalNoneAtTheEnd) {
    LongReadProgress ended;
    ended.elapsedSeconds = 60;
    ended.totalSeconds = 60;
    LongReadProgress going = ended;
    going.elapsedSeconds = 59.5;
    LongReadProgress gone = going;
    gone.finished = true;  // did not come back: its read ended early
    EXPECT_FALSE(progressWanted({ended}, false));
    EXPECT_FALSE(progressWanted({ended, gone}, false));
    EXPECT_TRUE(progressWanted({ended, going}, false));
    EXPECT_TRUE(progressWanted({ended}, true));
}

}  // namespace

namespace {

// In trouble the line says the trouble, and counts it among the events from its start.
TEST(ProgressLine, SaysACameraGoneOrSilentAndCountsItAlready) {
    Facts gone = camera(0, 300);
    gone["gone"] = true;
    gone["sinceFrameSeconds"] = 1.3;
    Facts silent = camera(0, 300);
    silent["silent"] = true;
    silent["sinceFrameSeconds"] = 4.2;
    EXPECT_EQ(fittedProgressLine({gone}, std::nullopt),
              "webcam-check: long read 1.6 s of 1 min 30 s: 300 frames, gone for 1 s, 1 event");
    EXPECT_EQ(fittedProgressLine({silent}, std::nullopt),
              "webcam-check: long read 1.6 s of 1 min 30 s: 300 frames, no frame for 4 s, 1 event");
}

}  // namespace
