// The run's outcome as the page says it first: its exit status, and the camera that made it so.
#include <gtest/gtest.h>

#include <string>

#include "report/runOutcome.h"

namespace {

// Builds small report documents by hand and compares the sentence and shade the run's outcome gets
// for a given exit status. trial makes a camera's trial, longRead the reading on after it, and one
// or several wrap them into a report under the key the document uses for a single trial or for a
// list. The status is passed in beside the report and not worked out from it, so each row of the
// table has to pair the two consistently.
Facts trial(int device, bool compatible, int framesRead = 60) {
    return {{"device", device},
            {"opened", framesRead > 0 || compatible},
            {"compatible", compatible},
            {"framesRead", framesRead},
            {"findings", Facts::array()}};
}

// A long read that met `events`, counted in its summary as the long read counts them.
Facts longRead(std::initializer_list<const char*> events, int signal = 0) {
    // The four counts start at 0 because each is read before it is raised in the loop.
    Facts read = {{"seconds", 12.3}, {"plannedSeconds", 300.0}, {"events", Facts::array()}};
    Facts summary = {{"stalls", 0}, {"gone", 0}, {"slow", 0}, {"aged", 0}};
    for (const std::string id : events) {
        read["events"].push_back({{"id", id}});
        // Both long.gone and long.lost count as gone. Other ids lose their first five characters,
        // so long.slow raises slow. The loop variable is a std::string, which makes these
        // comparisons go by content and not by pointer.
        const std::string counted = id == "long.stall"                       ? "stalls"
                                    : id == "long.gone" || id == "long.lost" ? "gone"
                                                                             : id.substr(5);
        summary[counted] = summary[counted].get<int>() + 1;
    }
    read["summary"] = summary;
    read["eventful"] = events.size() > 0;
    // The key is left out when no signal ended the read, so 0 never appears as a signal number.
    if (signal != 0) read["signal"] = signal;
    return read;
}

Facts one(const Facts& only) { return {{"trial", only}}; }

Facts several(std::initializer_list<Facts> trials) {
    Facts report = {{"trials", Facts::array()}};
    for (const Facts& each : trials) report["trials"].push_back(each);
    return report;
}

// The rows cover one camera and several, a failed trial, a mode not taken, events met when reading
// on, and a read ended by a signal.
TEST(RunOutcome, TheLeadSaysTheExitStatusAndWhichCameraMadeIt) {
    Facts quiet = trial(0, true);
    quiet["longRead"] = longRead({});
    Facts stalled = trial(0, true);
    stalled["longRead"] = longRead({"long.stall", "long.gone", "long.stall"});
    Facts stopped = trial(0, true);
    stopped["longRead"] = longRead({}, 2);
    // A signal and an event together: the signal gives the status and the main clause, and the
    // stall is added after it.
    Facts stoppedAfterStall = trial(0, true);
    stoppedAfterStall["longRead"] = longRead({"long.stall"}, 15);
    Facts otherMode = trial(0, true);
    otherMode["modeTaken"] = false;
    Facts gone = trial(2, true);
    gone["longRead"] = longRead({"long.gone"});
    Facts keptUp = trial(0, true);
    keptUp["longRead"] = longRead({});
    // A status for a signal is 128 plus its number, as shells report it: 2 gives 130 and 15 gives
    // 143. Where several cameras delivered, the sentence joins them but names only the one with
    // events after the trial.
    const struct {
        Facts report;
        int status;
        std::string sentence;
        std::string shade;
    } cases[] = {
        {one(trial(0, true)), 0, "The run ended with exit status 0: camera 0 delivered 60 frames.",
         "ok"},
        {one(quiet), 0,
         "The run ended with exit status 0: camera 0 delivered 60 frames and kept delivering "
         "when read on.",
         "ok"},
        {one(trial(0, false, 12)), 1,
         "The run ended with exit status 1: camera 0 delivered 12 of its 60 frames.", "bad"},
        {several({trial(0, true), trial(1, false, 0)}), 1,
         "The run ended with exit status 1: camera 1 could not be opened.", "bad"},
        {one(otherMode), 4,
         "The run ended with exit status 4: camera 0 delivered 60 frames, but not in the mode "
         "asked with --mode.",
         "warn"},
        {one(stalled), 5,
         "The run ended with exit status 5: camera 0 delivered 60 frames, but read on after the "
         "trial camera 0 stalled 2 times and went away 1 time.",
         "warn"},
        {several({keptUp, trial(1, true), gone}), 5,
         "The run ended with exit status 5: camera 0, camera 1 and camera 2 each delivered 60 "
         "frames, but read on after the trial camera 2 went away 1 time.",
         "warn"},
        {one(stopped), 130,
         "The run ended with exit status 130: Ctrl+C (SIGINT) ended the long read 12.3 s into "
         "its 300.0 s, with the summary so far.",
         "warn"},
        {one(stoppedAfterStall), 143,
         "The run ended with exit status 143: SIGTERM ended the long read 12.3 s into its "
         "300.0 s, with the summary so far; by then camera 0 stalled 1 time.",
         "warn"},
    };
    // The expected sentence doubles as the trace, so a failure tells which row it came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(runOutcomeSentence(c.report, c.status), c.sentence);
        EXPECT_EQ(runOutcomeShade(c.status), c.shade);
    }
}

}  // namespace
