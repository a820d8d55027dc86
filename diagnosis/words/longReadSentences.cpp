// The sentences of the long read: its events with their moments, its summary, the lines a
// program needs, and the progress line.
#include "diagnosis/words/longReadSentences.h"

#include <cmath>

#include "diagnosis/trialLength.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// A moment or a length: "42.3 s", "3 min 05 s", "1 h 02 min".
std::string span(double value) {
    if (value < 60) return format("%.1f s", value);
    // Rounded once, before the split, so that the parts agree: 119.6 becomes 120 and reads "2 min
    // 00 s", where rounding the seconds alone could give "1 min 60 s".
    const long long whole = std::llround(value);
    if (whole < 3600) return format("%lld min %02lld s", whole / 60, whole % 60);
    // % and / are taken from left to right: 3725 gives 3725 % 3600 = 125, then 125 / 60 = 2, so "1
    // h 02 min". The seconds left over are dropped.
    return format("%lld h %02lld min", whole / 3600, whole % 3600 / 60);
}

// "42.3 s in": a moment of the long read.
std::string moment(const Facts& f, const char* key = "at") { return span(number(f, key)) + " in"; }

std::string camera(const Facts& f) { return "camera " + decimal(f, "device"); }

std::string rate(double fps) { return format("%.1f fps", fps); }

// Only 1 takes the singular, so none at all reads "0 stalls".
std::string count(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the kernel and OpenCV said meanwhile, as one tail of the event's sentence.
std::string saidMeanwhile(const Facts& f) {
    std::string said;
    const long long timeouts = whole(f, "selectTimeouts");
    if (timeouts > 0) {
        said += "; OpenCV warned \"select() timeout\" " +
                (timeouts == 1 ? std::string("once") : std::to_string(timeouts) + " times");
    }
    // No key means that nothing is known of the kernel's log, and the tail keeps quiet about it.
    // An empty list is a statement, that the log was read and held nothing of the camera, so the
    // two must not be exchanged.
    if (!f.contains("kernel")) return said;
    const Facts& kernel = f["kernel"];
    if (kernel.empty()) return said + "; the kernel logged nothing of the camera meanwhile";
    said += "; the kernel logged: ";
    // A few, so that the line stays readable; the JSON report and the page hold them all.
    const std::size_t shown = longReadSentences::kernelLinesShown;
    const char* separator = "";
    // Two bounds: the list may be shorter than the number shown, and what lies beyond that number
    // is only counted below.
    for (std::size_t k = 0; k < kernel.size() && k < shown; ++k) {
        // The brackets are needed: they make a std::string of the quoted line first. Without them
        // the separator and the quote would be two char pointers, which cannot be added.
        said += separator + ("\"" + kernel[k].get<std::string>() + "\"");
        separator = ", ";
    }
    if (kernel.size() > shown) {
        said += " and " + count(static_cast<long long>(kernel.size() - shown), "line", "lines") +
                " more (the report has them all)";
    }
    return said;
}

// The clause that the sentences for stall, gone and lost share. It has no punctuation around it,
// because some put it in brackets and others run it into the sentence.
std::string failedReads(const Facts& f) {
    const long long failed = whole(f, "failedReads");
    return count(failed, "read", "reads") + " failed (the longest waited " +
           seconds(number(f, "longestWaitSeconds")) + ")";
}

}  // namespace

namespace longReadSentences {

std::string stall(const Facts& f) {
    std::string sentence =
        camera(f) + " stalled " + moment(f) + ": no frame for " + span(number(f, "seconds"));
    // How the stall ended picks the middle of the sentence, and with it the lesson: waiting was
    // enough, reading on was enough, or only a reopen helped. Any other value is told as a stall
    // still under way at the end.
    const std::string ended = text(f, "ended");
    if (ended == "frames-back") {
        sentence += ", then the frames came back by themselves, without a failed read";
    } else if (ended == "retried") {
        sentence += ": " + failedReads(f) + ", and reading on from the same capture got frames " +
                    "again, with no reopen";
    } else if (ended == "reopened") {
        sentence += ": " + failedReads(f) + "; released and opened again, it delivered";
    } else {
        sentence += " when the long read ended, still stalled";
        // A stall can end the long read before a single read has failed, as when the first one is
        // still waiting; "0 reads failed" is then left out.
        if (whole(f, "failedReads") > 0) sentence += " (" + failedReads(f) + ")";
    }
    return sentence + saidMeanwhile(f);
}

std::string gone(const Facts& f) {
    std::string sentence = camera(f) + " went away " + moment(f) + ", " + failedReads(f) + ",";
    // Without a return, "seconds" is told as the time up to the end of the long read; with one, as
    // the time until the camera was back. "backAs" is read only after this test, as it has a
    // meaning only then.
    if (!f.value("back", false)) {
        return sentence + " and was not back when the long read ended, " +
               span(number(f, "seconds")) + " later" + saidMeanwhile(f);
    }
    const long long backAs = whole(f, "backAs");
    sentence += " and came back " + span(number(f, "seconds")) + " later, as /dev/video" +
                std::to_string(backAs);
    // The same number means that a program reopening by number would have worked too. A changed
    // one, say from 0 to 2, needs the camera to be found by its bus first, and the sentence says
    // so.
    if (backAs == whole(f, "device")) {
        sentence += ", the same number: reopened by it, it delivered again";
    } else {
        sentence +=
            ", another number: the camera is found again by what stays the same across a "
            "replug (its bus), and reopened by its new number, it delivered again";
    }
    return sentence + saidMeanwhile(f);
}

std::string lost(const Facts& f) {
    // A camera that never opened for the long read has no moment, no failed reads and no recovery
    // to tell, so this case leaves before they are used.
    if (f.value("notOpened", false)) {
        return camera(f) +
               " could not be opened again for the long read, though its trial had "
               "just delivered";
    }
    return camera(f) + (f.value("gone", false) ? " went away " : " stopped delivering ") +
           moment(f) + " and did not come back within the " +
           rateNumber(number(f, "recoverySeconds")) +
           " s the tool tried it again and reopened it (" + failedReads(f) +
           "): the long read of it ended there" + saidMeanwhile(f);
}

std::string slow(const Facts& f) {
    // A rate that was set is the measure, with the trial's in brackets: "30.0 fps it was set to
    // (its trial: 29.9 fps)". With none set (0 or less) the trial's own rate is what the camera
    // fell behind.
    const std::string against = number(f, "setFps") > 0
                                    ? rate(number(f, "setFps")) + " it was set to (its trial: " +
                                          rate(number(f, "trialFps")) + ")"
                                    : rate(number(f, "trialFps")) + " its trial measured";
    return camera(f) + " fell behind " + moment(f) + ": for " + span(number(f, "seconds")) +
           " its frames came at " + rate(number(f, "fps")) + ", below the " + against +
           "; a camera that lengthens its exposure in low light does that, as "
           "do a USB link shared with another camera and a machine too busy to read it" +
           saidMeanwhile(f);
}

// The length of the spell goes through span, the ages stay in milliseconds: "for 12.0 s they were
// up to 400 ms old when read, against 35 ms in its trial".
std::string aged(const Facts& f) {
    return camera(f) + "'s frames came old " + moment(f) + ": for " + span(number(f, "seconds")) +
           " they were up to " + format("%.0f ms", number(f, "ageMs")) +
           " old when read, against " + format("%.0f ms", number(f, "trialAgeMs")) +
           " in its trial: the buffers stood queued, so the program reads the past; read faster, "
           "or keep only the newest frame" +
           saidMeanwhile(f);
}

// Puts the figures in a fixed order and leaves out those that were not measured, each by its own
// sign: a missing key for rates and memory, a negative number for ages, a zero for stalls, lost
// frames and warnings.
std::string summary(const Facts& f) {
    std::string sentence = "long read of " + camera(f) + ": " + span(number(f, "seconds"));
    // The planned length is told only of a read that was stopped, where it differs from the time
    // really read.
    if (f.value("stopped", false)) {
        sentence += " of " + span(number(f, "plannedSeconds")) + " (stopped)";
    }
    sentence += ", " + frames(whole(f, "frames")) + ", delivering " +
                format("%.1f%%", 100 * number(f, "deliveringShare")) + " of the time; " +
                count(whole(f, "stalls"), "stall", "stalls");
    if (whole(f, "stalls") > 0)
        sentence += " (the longest " + span(number(f, "longestStallSeconds")) + ")";
    sentence += ", gone " + count(whole(f, "gone"), "time", "times") + " and back " +
                count(whole(f, "back"), "time", "times");
    if (f.contains("fpsPerMinute")) {
        const Facts& rates = f["fpsPerMinute"];
        // Lowest and highest say something only across several minutes. A read with just one has
        // its median given as the rate "over it all".
        const bool minutes = whole(rates, "minutes") > 1;
        sentence += minutes ? "; fps by the minute: lowest " + rate(number(rates, "lowest")) +
                                  ", median " + rate(number(rates, "median")) + ", highest " +
                                  rate(number(rates, "highest"))
                            : "; " + rate(number(rates, "median")) + " over it all";
        sentence += " (trial: " + rate(number(f, "trialFps"));
        // Lost frames are told together with the rate that was set, against which a loss makes
        // sense; with none lost, the trial's rate stands alone in the brackets.
        if (whole(f, "lostFrames") > 0) {
            sentence += "; set to " + rate(number(f, "setFps")) + ", " +
                        count(whole(f, "lostFrames"), "frame", "frames") + " lost";
        }
        sentence += ")";
    }
    // A negative age means none was known. Both ends are needed, since one alone would show no
    // change.
    if (number(f, "ageStartMs") >= 0 && number(f, "ageEndMs") >= 0) {
        sentence +=
            "; frames " + format("%.0f ms", number(f, "ageStartMs")) + " old at the start, " +
            format("%.0f ms", number(f, "ageEndMs")) +
            (f.contains("silentAtEndSeconds")
                 ? " at its last, " + span(number(f, "silentAtEndSeconds")) + " before the end"
                 : " at the end");
    }
    if (f.contains("memoryStartKb") && f.contains("memoryEndKb")) {
        // Kilobytes by 1024: 51200 reads "50.0 MB".
        sentence += "; the tool's memory " + format("%.1f MB", number(f, "memoryStartKb") / 1024) +
                    " at the start, " + format("%.1f MB", number(f, "memoryEndKb") / 1024) +
                    " at the end";
    }
    const long long warnings = whole(f, "otherWarnings");
    // The first line is quoted only when there is one, so "firstWarning" may be missing while the
    // count is 0.
    if (warnings > 0) {
        sentence += "; libraries wrote " + count(warnings, "other line", "other lines") +
                    ", the first: \"" + text(f, "firstWarning") + "\"";
    }
    return sentence;
}

// The claims are fixed text and nothing here checks them: the finding may be made only for a
// camera without a stall, an absence or a slow spell. The facts merely fill in the length, the
// longest gap allowed and the rate it was held to.
std::string quiet(const Facts& f) {
    return camera(f) + " delivered throughout the " + span(number(f, "seconds")) +
           ": no gap longer than " + seconds(number(f, "stallAfterSeconds")) +
           ", it never went away, and its rate kept up with the " +
           (number(f, "setFps") > 0 ? rate(number(f, "setFps")) + " it was set to"
                                    : rate(number(f, "trialFps")) + " of its trial");
}

// The variable's name comes from the finding and appears twice, in the explanation and in the
// shell example, so both always name the same one. The order told to the reader matters: the value
// is read once, so setting it after the first wait for a frame changes nothing.
std::string waitBound(const Facts& f) {
    const std::string variable = text(f, "variable");
    return withCode(
        "a read of " + camera(f) + " waited " + seconds(number(f, "waitedSeconds")) +
            " for a frame before it failed: OpenCV's V4L2 back end waits " + variable +
            " seconds (" + decimal(f, "defaultSeconds") +
            " by default; whole seconds only, another text raises an error in the read), and "
            "reads it once, at the process's first wait for a frame; to notice a stall sooner, set "
            "it before that, from the shell (" +
            variable +
            "=2 ./program) or in the program before its first read (in Python before "
            "import cv2, with import os)",
        f, "; ");
}

// For the stall that ended by reading on. The advice keeps a reopen for 3 failed reads in a row,
// because here the same capture recovered without one.
std::string codeRetry(const Facts& f) {
    return withCode("when a read of " + camera(f) +
                        " fails, read on: here the next read of the same capture got frames "
                        "again, " +
                        span(number(f, "seconds")) +
                        " after the last one, where a loop that ends at its first failed read "
                        "would have stopped; count the failed reads in place of ending the loop, "
                        "use a frame only when its read succeeded, and reopen the camera after 3 "
                        "in a row",
                    f, "; ");
}

std::string codeReopen(const Facts& f) {
    const std::string device = decimal(f, "device");
    // Renumbered, it was opened by the number it came back under: the code says that one.
    const std::string opened = f.contains("backAs") ? decimal(f, "backAs") : device;
    const std::string how = opened == device
                                ? "as the tool did here"
                                : "as the tool did here by the number it came back under, " +
                                      opened + " (finding it is told below)";
    // The std::string makes the first + join strings and not a pointer with a literal. The
    // brackets mention the absence only for a camera that had gone, since a stalled one is brought
    // back by the same code.
    return withCode(std::string("to bring ") + camera(f) +
                        " back after failed reads, release it and open it again, " + how +
                        " (frames again " + span(number(f, "seconds")) + " after the last one" +
                        (f.value("gone", false) ? ", the camera having gone away" : "") +
                        "), every half second until it opens (open releases the capture first; "
                        "in Python with import time)",
                    f, "; ");
}

std::string findAgain(const Facts& f) {
    std::string sentence = camera(f) + " came back as camera " + decimal(f, "backAs") +
                           ": a camera plugged in again gets the lowest number free, and its old "
                           "one stays taken while a program holds the old node open";
    // Optional, unlike "paths" below: without the key the list is empty and reads as "none holds
    // it now". So a finding made without looking for holders would claim that there are none.
    const Facts holders = f.value("holders", Facts::array());
    if (holders.empty()) {
        sentence += " (none holds it now)";
    } else {
        sentence += ", as ";
        for (std::size_t k = 0; k < holders.size(); ++k) {
            // The same joining as elsewhere, "and" before the last name only; the verb after the
            // loop then follows the number of holders.
            if (k > 0) sentence += k + 1 == holders.size() ? " and " : ", ";
            sentence += text(holders[k], "name") + " (process " +
                        std::to_string(whole(holders[k], "process")) + ")";
        }
        sentence += holders.size() == 1 ? " does here" : " do here";
    }
    sentence += ", so a program that reopens by number may open nothing, or another camera; ";
    const Facts& paths = f.at("paths");
    // Without a lasting link there is nothing to open by name, so the advice turns to the bus,
    // which stays the same while the number changes. The return also keeps at(0) below from an
    // empty list.
    if (paths.empty()) {
        return sentence +
               "udev's /dev/v4l/by-id/ and by-path/ links, which keep a name across a "
               "replug, are not here, so find it by its bus: the node under "
               "/sys/class/video4linux whose device link leads to the same USB port "
               "(v4l2-ctl --list-devices shows them)";
    }
    // Only the first link is named and put into the code, so the order of the list decides which
    // one the reader is given.
    const std::string path = paths.at(0).get<std::string>();
    sentence += "open it by the link that keeps its name, " + path;
    // Three states: no key means that opening by the link was not tried, so the advice ends at
    // naming it. True brings the call that worked, with its back end. False leads round by
    // realpath to the number, which OpenCV may take where it did not take the path.
    if (!f.contains("openedByPath")) return sentence;
    if (f.value("openedByPath", false)) {
        return sentence + ", which OpenCV 4.6 opened and read here: cv::VideoCapture(\"" + path +
               "\", cv::CAP_" + text(f, "backend") + ")";
    }
    return sentence + ", though OpenCV did not read it by that path here: look the link up " +
           "(realpath) and open the number it leads to";
}

std::string noKernelLog(const Facts& f) {
    return "the kernel's log cannot be read here (" + text(f, "problem") +
           "), so the long read's events come without what the kernel said of them";
}

std::string wentAway(const Facts& f) {
    // Told while the search is still going on, so it gives the time allowed and no outcome; gone
    // or lost tells that afterwards.
    return camera(f) + " went away " + moment(f) + ": /dev/video" + decimal(f, "node") +
           " is gone (unplugged, or its USB link reset); looking for it to come back, by its "
           "bus, for up to " +
           rateNumber(number(f, "recoverySeconds")) + " s";
}

std::string notRead(const Facts& f) {
    // The number of frames read is told only of a camera that opened; for the other the failure to
    // open is the whole reason.
    const std::string why = f.value("opened", false)
                                ? "its trial did not deliver its " + std::to_string(trialLength) +
                                      " frames (it read " + std::to_string(whole(f, "framesRead")) +
                                      ")"
                                : "it could not be opened for its trial";
    return camera(f) + " was not read on for the " + span(number(f, "plannedSeconds")) +
           " of --duration: " + why +
           ", and a long read follows only a trial that delivered; make the trial pass first";
}

std::string progressLine(const std::vector<Facts>& cameras, bool brief) {
    if (cameras.empty()) return {};
    // The clock is taken from the first camera and printed once for the line, so all cameras in
    // the list have to share the same start and length.
    const Facts& first = cameras.front();
    std::string line = (brief ? "" : "long read ") + span(number(first, "elapsedSeconds")) +
                       (brief ? "/" : " of ") + span(number(first, "totalSeconds")) + ": ";
    const char* separator = "";
    for (const Facts& f : cameras) {
        line += separator;
        // With a single camera its number is left out. Of several, the brief form keeps the bare
        // number: "0 120 fr, 30.0 fps, 0 ev; 1 118 fr, 29.8 fps, 0 ev".
        if (cameras.size() > 1) line += (brief ? "" : "camera ") + decimal(f, "device") + " ";
        // A camera that gives no frame says so, however long its reader waits; one gone says
        // that, from the moment its node went.
        const bool gone = f.value("gone", false);
        const bool silent = f.value("silent", false);
        // Gone is asked before silent, because a camera whose node went gives no frames either and
        // the absence is the truer word. Both count from the last frame; only a delivering camera
        // shows its recent rate.
        const std::string pace =
            gone     ? "gone for " + format("%.0f s", number(f, "sinceFrameSeconds"))
            : silent ? "no frame for " + format("%.0f s", number(f, "sinceFrameSeconds"))
                     : rate(number(f, "recentFps")) + (brief ? "" : " lately");
        // The stall or absence under way counts among the events already.
        const long long events = whole(f, "events") + (gone || silent ? 1 : 0);
        if (brief) {
            line += std::to_string(whole(f, "frames")) + " fr, " + pace + ", " +
                    std::to_string(events) + " ev";
        } else {
            line +=
                frames(whole(f, "frames")) + ", " + pace + ", " + count(events, "event", "events");
        }
        // Empty for the first camera and set after each, so the line neither begins nor ends with
        // a semicolon.
        separator = "; ";
    }
    return line;
}

}  // namespace longReadSentences
