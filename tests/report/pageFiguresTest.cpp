// The page and the JSON report given the same trial agree on every figure: the frames' median
// age the finding tells is the one the plot marks, frames lost only where the checks found them,
// a long read's events drawn at the times they carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "capture/freshness/freshness.h"
#include "capture/trial/trialTypes.h"
#include "report/htmlReport.h"
#include "report/jsonReport.h"

namespace {

// The times of frame n (from 0): when grab returned, grab, retrieve, show, the driver's
// timestamp (0: none) and the frame's age.
using Frames = std::function<FrameTiming(int n)>;

// A camera that makes a frame every `periodMs`, each `ageMs` old when read.
FrameTiming made(double madeMs, double ageMs, bool stamped = true) {
    return {madeMs + ageMs, 20, 2, 0, stamped ? madeMs : 0, stamped ? ageMs : 0};
}

struct FiguresCase {
    const char* name;
    Frames frames;
    int count;
    double setFps;
};

// The trial's document as --json writes it, and the page made from it.
struct Both {
    Facts trial;
    std::string html;
};

Both trialOf(const FiguresCase& row) {
    TrialOutcome outcome;
    outcome.device = 0;
    outcome.opened = true;
    outcome.framesRead = row.count;
    outcome.compatible = row.count == 60;
    outcome.backend = "V4L2";
    outcome.taken = {"YUYV", {640, 480}, row.setFps};
    outcome.readFps = 25.5;
    TimingTally tally;
    for (int n = 0; n < row.count; ++n) tally.frames.push_back(row.frames(n));
    outcome.frames = tally.frames;
    const TimingJudged judged = judgeTiming(tally, row.setFps);
    outcome.timing = judged.figures;
    outcome.findings = timingFindings(judged);
    ReportPage page;
    page.report = Facts::object();
    addTrialReport(page.report, 0, outcome);
    TrialPage shown;
    shown.device = 0;
    shown.frames = outcome.frames;
    page.trials.push_back(shown);
    return {page.report["trial"], htmlReport(page)};
}

// The finding `id` among the trial's; null when none.
Facts findingOf(const Facts& trial, const std::string& id) {
    for (const Facts& finding : trial["findings"]) {
        if (finding["id"] == id) return finding;
    }
    return nullptr;
}

// The words under the frame timing plot.
std::string timingCaption(const std::string& html) {
    const std::size_t from = html.find("<figcaption>Time between consecutive frames");
    if (from == std::string::npos) return {};
    return html.substr(from, html.find("</figcaption>", from) - from);
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string whole(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", ms);
    return text;
}

TEST(PageFigures, thePageDrawsWhatTheChecksJudged) {
    const double period = 1000.0 / 30;
    const std::vector<FiguresCase> cases = {
        {"fresh frames", [&](int n) { return made(1000 + n * period, 3); }, 60, 30},
        // Ages of 80, 90, 100 and 110 ms, as many of each: of an even count, the checks' median
        // is the upper of the two in the middle.
        {"queued frames, an even count",
         [&](int n) { return made(1000 + n * period, 80 + (n % 4) * 10); }, 60, 30},
        // The loop paused 4 periods, but without the driver's times nothing says a frame was lost.
        {"no driver's times, a pause",
         [&](int n) { return made(1000 + (n + 3 * (n >= 31)) * period, 5, false); }, 60, 30},
        // 2 frames lost before the 11th, 1 before the 31st (a gap of 1.75 periods), none before
        // the 41st (1.6 periods, late, not lost).
        {"driver's times with gaps",
         [&](int n) {
             const double late = 2 * (n >= 10) + 0.75 * (n >= 30) + 0.6 * (n >= 40);
             return made(1000 + (n + late) * period, 4);
         },
         60, 30},
        // A timestamp repeated: the gaps are judged, the ages are not (off the steady clock).
        {"a repeated timestamp",
         [&](int n) {
             FrameTiming frame = made(1000 + (n + 2 * (n >= 20)) * period, 90);
             if (n == 7) frame.timestampMs = 1000 + 6 * period;
             return frame;
         },
         60, 30},
        {"too few frames to judge", [&](int n) { return made(1000 + n * period, 120); }, 6, 30},
    };
    for (const FiguresCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Both both = trialOf(row);
        // The mode's rate is the one it was set to, beside the one its frames came at.
        EXPECT_EQ(both.trial.value("readFps", 0.0), 25.5);
        EXPECT_EQ(countOf(both.html, "set to 30.0 fps, the frames came at 25.5 fps"), 1u);
        const std::string caption = timingCaption(both.html);
        ASSERT_FALSE(caption.empty()) << both.html;
        const Facts judged = both.trial.value("timing", Facts());

        // The ages: drawn with their median exactly where the checks judged them.
        const double medianMs = judged.is_object() ? judged.value("medianAgeMs", -1.0) : -1;
        const Facts aged = findingOf(both.trial, "timing.age");
        if (aged.is_object()) {
            EXPECT_EQ(aged["facts"]["typicalMs"], judged["medianAgeMs"]);
        }
        if (medianMs >= 0) {
            const std::string told = "their median of " + whole(medianMs) + " ms (" +
                                     whole(judged["worstAgeMs"].get<double>()) + " ms at worst)";
            EXPECT_NE(caption.find(told), std::string::npos) << caption;
            if (aged.is_object()) {
                EXPECT_EQ(aged["sentence"].get<std::string>().rfind(
                              "frames were " + whole(medianMs) + " ms old", 0),
                          0u);
            }
            EXPECT_EQ(countOf(both.html, "class=\"age-median\""), 1u);
            EXPECT_EQ(countOf(both.html, "class=\"age\""), 1u);
        } else {
            EXPECT_EQ(caption.find("age"), std::string::npos) << caption;
            EXPECT_EQ(countOf(both.html, "class=\"age"), 0u);
        }

        // The gaps: each one the checks found marked, with the frames it lost; no other.
        const Facts gaps = findingOf(both.trial, "timing.gaps");
        const std::size_t found = gaps.is_object() ? gaps["facts"]["gaps"].get<std::size_t>() : 0;
        EXPECT_EQ(countOf(both.html, "<circle class=\"lost\""), found);
        if (!gaps.is_object()) {
            EXPECT_NE(caption.find("no frame lost"), std::string::npos) << caption;
            continue;
        }
        const long long missing = gaps["facts"]["missing"];
        EXPECT_NE(caption.find(std::to_string(missing) + " frames lost in " +
                               std::to_string(found) + (found == 1 ? " gap" : " gaps")),
                  std::string::npos)
            << caption;
        ASSERT_EQ(judged["gaps"].size(), found);
        for (const Facts& gap : judged["gaps"]) {
            EXPECT_NE(both.html.find(std::to_string(gap["lost"].get<int>()) + " lost</text>"),
                      std::string::npos);
        }
    }
}

TEST(PageFigures, theCasesShowWhatTheyAreFor) {
    const double period = 1000.0 / 30;
    const Both queued =
        trialOf({"", [&](int n) { return made(1000 + n * period, 80 + (n % 4) * 10); }, 60, 30});
    EXPECT_EQ(queued.trial["timing"]["medianAgeMs"], 100.0);
    EXPECT_EQ(queued.trial["timing"]["worstAgeMs"], 110.0);
    const Both unstamped = trialOf(
        {"", [&](int n) { return made(1000 + (n + 3 * (n >= 31)) * period, 5, false); }, 60, 30});
    EXPECT_EQ(unstamped.trial["timing"]["driverTimes"], false);
    EXPECT_NE(timingCaption(unstamped.html).find("longest 133.3 ms"), std::string::npos);
    const Both gaps = trialOf({"",
                               [&](int n) {
                                   const double late =
                                       2 * (n >= 10) + 0.75 * (n >= 30) + 0.6 * (n >= 40);
                                   return made(1000 + (n + late) * period, 4);
                               },
                               60, 30});
    ASSERT_EQ(gaps.trial["timing"]["gaps"].size(), 2u);
    EXPECT_EQ(gaps.trial["timing"]["gaps"][0]["frame"], 11);
    EXPECT_EQ(gaps.trial["timing"]["gaps"][0]["lost"], 2);
    EXPECT_EQ(gaps.trial["timing"]["gaps"][1]["frame"], 31);
    EXPECT_EQ(gaps.trial["timing"]["gaps"][1]["lost"], 1);
    const Both repeated = trialOf({"",
                                   [&](int n) {
                                       FrameTiming frame =
                                           made(1000 + (n + 2 * (n >= 20)) * period, 90);
                                       if (n == 7) frame.timestampMs = 1000 + 6 * period;
                                       return frame;
                                   },
                                   60, 30});
    EXPECT_EQ(repeated.trial["timing"]["medianAgeMs"], -1.0);
    // The repeated one makes the next interval two periods long, as the checks see it.
    EXPECT_EQ(repeated.trial["timing"]["gaps"].size(), 2u);
}

// A read at a program's pace of `count` frames `workMs` apart: the first two `warmMs` old, the
// rest `ages` in turn; without the driver's times when `ages` is empty.
PaceRead paceRead(const char* remedy, int count, double warmMs, std::vector<double> ages,
                  double buffers = -1) {
    PaceRead read;
    read.backend = "V4L2";
    read.remedy = remedy;
    read.opened = true;
    read.buffers = buffers;
    for (int k = 0; k < count; ++k) {
        const double handed = 1000 + k * 100.0;
        const double age = k < 2 ? warmMs : ages.empty() ? 0 : ages[k % ages.size()];
        read.frames.push_back({handed, ages.empty() ? 0 : handed - age});
    }
    return read;
}

TEST(PageFigures, theAgesAtTheProgramsPaceAreThoseEachReadCounted) {
    Freshness freshness;
    freshness.workMs = 100;
    freshness.periodMs = 1000.0 / 30;
    // Waiting for the stream, the first frames are 200 ms old: the reads count none of them,
    // nor the burst a granted queue of three held (buffers 3: four frames left out).
    freshness.reads = {paceRead(remedies::asItComes, 12, 200, {80, 100}),
                       paceRead(remedies::bufferOne, 12, 200, {30, 40, 50}, 3),
                       paceRead(remedies::readerThread, 12, 200, {})};
    freshness.findings = judgeFreshness(0, freshness.workMs, freshness.periodMs, freshness.reads);
    ReportPage page;
    page.report = Facts::object();
    TrialOutcome outcome;
    outcome.opened = true;
    outcome.framesRead = 60;
    outcome.compatible = true;
    addTrialReport(page.report, 0, outcome);
    page.report["trial"]["freshness"] = freshnessReport(freshness);
    page.trials.emplace_back();
    const std::string html = htmlReport(page);
    const std::size_t from = html.find("<figcaption>How old each frame was");
    ASSERT_NE(from, std::string::npos);
    const std::string caption = html.substr(from, html.find("</figcaption>", from) - from);

    std::size_t counted = 0;
    for (const Facts& read : page.report["trial"]["freshness"]["reads"]) {
        SCOPED_TRACE(read["remedy"].get<std::string>());
        const std::string name = read["remedy"] == remedies::asItComes   ? "as they come"
                                 : read["remedy"] == remedies::bufferOne ? "buffer 1"
                                                                         : "thread";
        const double median = read["medianAgeMs"];
        if (median < 0) {
            EXPECT_NE(caption.find(name + ": no ages told"), std::string::npos) << caption;
            continue;
        }
        counted += read["frames"].get<std::size_t>();
        EXPECT_NE(caption.find(name + ": median " + whole(median) + " ms"), std::string::npos)
            << caption;
    }
    // One dot a frame counted: none for the frames that waited for the stream.
    EXPECT_EQ(counted, 10u + 8u);
    EXPECT_EQ(countOf(html, "<circle class=\"frame\""), counted);
    // Of an even count, the upper of the two in the middle, as everywhere.
    EXPECT_EQ(page.report["trial"]["freshness"]["reads"][0]["medianAgeMs"], 100.0);
}

// The page of a trial that read on as `read` tells.
std::string pageOfLongRead(const Facts& read) {
    ReportPage page;
    page.report = {{"trial",
                    {{"device", 0},
                     {"compatible", true},
                     {"framesRead", 60},
                     {"offers", Facts::array()},
                     {"findings", Facts::array()},
                     {"longRead", read}}}};
    page.trials.emplace_back();
    return htmlReport(page);
}

// The words under the long read's plot; empty where there is none.
std::string longReadCaption(const std::string& html) {
    const std::size_t from = html.find("<figcaption>Frames a second");
    if (from == std::string::npos) return {};
    return html.substr(from, html.find("</figcaption>", from) - from);
}

struct EventCase {
    const char* name;
    const char* id;
    double at;
    double seconds;
    bool back;
    std::vector<std::string> told;  // in the plot's caption
    double shadeFrom;               // where the shade starts, in the plot's units; -1: none
    std::size_t moments;            // lines marked across the plot
};

TEST(PageFigures, aLongReadsEventsAreDrawnAtTheTimesTheyCarry) {
    // The plot's 560 units run over the read's 60 s, from 64.
    const std::vector<EventCase> cases = {
        {"stall",
         "long.stall",
         12.5,
         4,
         false,
         {"no frame from 12.5 s for 4.0 s"},
         64 + 12.5 / 60 * 560,
         0},
        {"gone and back",
         "long.gone",
         30,
         10,
         true,
         {"gone at 30.0 s", "no frame from 30.0 s for 10.0 s", "back at 40.0 s"},
         64 + 30.0 / 60 * 560,
         2},
        {"gone for good",
         "long.lost",
         45,
         15,
         false,
         {"gone at 45.0 s", "no frame from 45.0 s for 15.0 s"},
         64 + 45.0 / 60 * 560,
         1},
    };
    for (const EventCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string html =
            pageOfLongRead({{"seconds", 60.0},
                            {"eventful", true},
                            {"summary", {{"trialFps", 30.0}}},
                            {"intervals", Facts::array()},
                            {"events", Facts::array({{{"id", row.id},
                                                      {"sentence", "camera 0 met it"},
                                                      {"facts",
                                                       {{"device", 0},
                                                        {"at", row.at},
                                                        {"seconds", row.seconds},
                                                        {"back", row.back}}}}})},
                            {"findings", Facts::array()}});
        const std::string caption = longReadCaption(html);
        ASSERT_FALSE(caption.empty());
        for (const std::string& told : row.told) {
            EXPECT_NE(caption.find(told), std::string::npos) << caption;
        }
        char shade[64];
        std::snprintf(shade, sizeof shade, "<rect class=\"stall\" x=\"%.1f\"", row.shadeFrom);
        EXPECT_EQ(countOf(html, shade), 1u) << html;
        EXPECT_EQ(countOf(html, "class=\"moment\""), row.moments);
    }
}

// The long read's document and its page, from one record: the rates the caption names are the
// document's, each stretch's as it delivered, and a stretch spent away is named by neither.
TEST(PageFigures, aLongReadsRatesAreTheDocumentsRates) {
    LongReadRecord record;
    record.device = 0;
    record.seconds = record.plannedSeconds = 30;
    record.trialFps = 30;
    record.intervals = {{0, 10, 300, -1}, {10, 10, 150, -1}, {20, 10, 0, -1}};
    Finding stall{"long.stall"};
    stall.facts["at"] = 12.0;
    stall.facts["seconds"] = 18.0;
    record.events = {stall};
    const Facts read = longReadReport(record, {}, 0);
    std::vector<double> told;
    for (const Facts& interval : read["intervals"]) {
        if (interval.contains("deliveringFps")) told.push_back(interval["deliveringFps"]);
    }
    ASSERT_EQ(told, (std::vector<double>{30, 75}));
    const std::string caption = longReadCaption(pageOfLongRead(read));
    ASSERT_FALSE(caption.empty());
    EXPECT_NE(caption.find("2 stretches: lowest 30.0 fps, median 75.0 fps"), std::string::npos)
        << caption;
}

}  // namespace
