// Words the run's exit status and its reason from the report's document.
#include "report/runOutcome.h"

#include <cstdio>
#include <vector>

#include "diagnosis/trialLength.h"
#include "report/exitStatus.h"

namespace {

// "60 frames": the trial's.
std::string trialFrames() { return std::to_string(trialLength) + " frames"; }

// One decimal, so 12.34 gives "12.3 s". snprintf cuts off whatever exceeds the buffer and still
// ends the text.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

// A trial without a "device" is named "camera -1" instead of failing here.
std::string cameraOf(const Facts& trial) {
    return "camera " + std::to_string(trial.value("device", -1));
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // The separator goes before every part but the first, and is " and " only when the part is
        // the last: with three parts, k = 1 adds ", " and k = 2 adds " and ".
        if (k > 0) text += k + 1 == parts.size() ? " and " : ", ";
        text += parts[k];
    }
    return text;
}

std::string times(int count) { return std::to_string(count) + (count == 1 ? " time" : " times"); }

// What a camera met in its long read, as its summary counts it: "stalled 2 times and went away
// 1 time"; empty when none.
std::string eventsOf(const Facts& read) {
    // A read without a summary counts as an empty one: the counts below all fall back to 0 and the
    // result is empty, which the caller takes as nothing to tell.
    const Facts summary = read.value("summary", Facts::object());
    const int stalls = summary.value("stalls", 0);
    const int gone = summary.value("gone", 0);
    const int slow = summary.value("slow", 0);
    const int aged = summary.value("aged", 0);
    std::vector<std::string> parts;
    if (stalls > 0) parts.push_back("stalled " + times(stalls));
    if (gone > 0) parts.push_back("went away " + times(gone));
    if (slow > 0) parts.push_back("fell behind " + times(slow));
    if (aged > 0) parts.push_back("gave old frames " + times(aged));
    return joined(parts);
}

// Why the trial of `trial` failed: "camera 2 could not be opened".
std::string failureOf(const Facts& trial) {
    // A trial that doesn't say whether it opened is told as not opened, so the frame count is
    // given only for a camera known to have opened.
    if (!trial.value("opened", false)) return cameraOf(trial) + " could not be opened";
    return cameraOf(trial) + " delivered " + std::to_string(trial.value("framesRead", 0)) +
           " of its " + trialFrames();
}

}  // namespace

std::string runOutcomeSentence(const Facts& report, int exitStatus) {
    std::vector<Facts> trials;
    // The document may hold several trials under "trials", a single one under "trial", or both.
    // They are gathered into one list so that the rest needs no case for each shape.
    for (const Facts& trial : report.value("trials", Facts::array())) trials.push_back(trial);
    if (report.contains("trial")) trials.push_back(report["trial"]);
    std::vector<std::string> failed, eventful, modes, cameras;
    // Points into `trials`, so that vector must not grow or shrink once this is set.
    const Facts* stopped = nullptr;
    for (const Facts& trial : trials) {
        cameras.push_back(cameraOf(trial));
        // A missing "compatible" counts as a failure. A failed camera is only listed as such: its
        // mode and its long read are not looked at.
        if (!trial.value("compatible", false)) {
            failed.push_back(failureOf(trial));
            continue;
        }
        // Only an explicit false counts; a trial that says nothing of its mode is taken to have
        // got it.
        if (trial.value("modeTaken", true) == false) modes.push_back(cameraOf(trial));
        const Facts read = trial.value("longRead", Facts());
        // Without a "longRead" the default is null, which is no object, so a camera that was not
        // read on adds no events.
        if (!read.is_object()) continue;
        // With several cameras stopped by a signal, the first in the list gives the times in the
        // sentence.
        if (read.contains("signal") && stopped == nullptr) stopped = &trial;
        const std::string met = eventsOf(read);
        if (!met.empty()) eventful.push_back(cameraOf(trial) + " " + met);
    }
    const std::string lead = "The run ended with exit status " + std::to_string(exitStatus) + ": ";
    const std::string each = cameras.size() > 1 ? joined(cameras) + " each" : joined(cameras);
    // Comes before the switch: a signal that ended the long read is the reason given, whatever the
    // exit status.
    if (stopped != nullptr) {
        const Facts& read = (*stopped)["longRead"];
        const int signal = read.value("signal", 0);
        std::string text = lead +
                           (signal == 2    ? "Ctrl+C (SIGINT)"
                            : signal == 15 ? "SIGTERM"
                                           : "signal " + std::to_string(signal)) +
                           " ended the long read " + seconds(read.value("seconds", 0.0)) +
                           " into its " + seconds(read.value("plannedSeconds", 0.0)) +
                           ", with the summary so far";
        // These are the events of every camera gathered above, not just those of the one whose
        // times are told.
        if (!eventful.empty()) text += "; by then " + joined(eventful);
        return text + ".";
    }
    switch (exitStatus) {
        case Compatible:
            // This return also guards trials.front() below, which must not be called on an empty
            // list.
            if (cameras.empty()) return lead + "nothing failed.";
            return lead + each + " delivered " + trialFrames() +
                   (trials.front().contains("longRead") ? " and kept delivering when read on"
                                                        : "") +
                   ".";
        case NotCompatible:
            // No failed trial under this status leaves only the general sentence, as when the
            // report holds no trial at all.
            if (failed.empty()) return lead + "no camera could be opened.";
            return lead + joined(failed) + ".";
        case NoSnapshot:
            return lead + each + " delivered " + trialFrames() +
                   ", but the snapshot could not be written.";
        case ModeNotTaken:
            // When no trial recorded a refused mode, all cameras are named, so the sentence never
            // lacks its subject.
            return lead + joined(modes.empty() ? cameras : modes) + " delivered " + trialFrames() +
                   ", but not in the mode asked with --mode.";
        case LongReadEvents:
            return lead + each + " delivered " + trialFrames() + ", but read on after the trial " +
                   (eventful.empty() ? "did not keep delivering" : joined(eventful)) + ".";
        default:
            return lead + "see the findings below.";
    }
}

// Every status other than these two, including ones the sentence above has no case for, is shaded
// as a warning.
std::string runOutcomeShade(int exitStatus) {
    if (exitStatus == Compatible) return "ok";
    if (exitStatus == NotCompatible) return "bad";
    return "warn";
}
