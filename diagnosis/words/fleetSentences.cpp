// The words of a run among many machines': what a camera's path named, the time limit, the
// metrics file.
#include "diagnosis/words/fleetSentences.h"

#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace fleetSentences {

// A finding with name "front", device 2 and node "/dev/video2" reads "front is camera 2
// (/dev/video2)".
std::string named(const Facts& f) {
    return text(f, "name") + " is camera " + decimal(f, "device") + " (" + text(f, "node") + ")";
}

std::string timeLimit(const Facts& f) {
    // Just the stage "trial" reads as "during"; whatever else stands there is told as after the
    // verdict, so a new stage needs a case of its own here.
    const std::string where = text(f, "stage") == "trial" ? "during the trial of camera "
                                                          : "after the verdict on camera ";
    // The limit is rounded to whole seconds: 90.4 is told as "90 s".
    return "the run reached its time limit of " + format("%.0f s", number(f, "limitSeconds")) +
           " " + where + decimal(f, "device") +
           " and ends with what it has: give --time-limit more time, or see above what held it";
}

std::string metricsWritten(const Facts& f) {
    return "wrote the metrics to " + text(f, "file") +
           " for the node exporter's textfile collector";
}

std::string metricsNotWritten(const Facts& f) {
    return "the metrics could not be written to " + text(f, "file") + ": " + text(f, "error");
}

std::string leftOut(const Facts& f) {
    // The reason follows a comma here and a colon in noDocument, so "why" must read on in the
    // middle of a sentence.
    return "left out " + text(f, "host") + "'s document " + text(f, "file") + ", " + text(f, "why");
}

std::string noDocument(const Facts& f) {
    return text(f, "host") + " gave no document: " + text(f, "why");
}

}  // namespace fleetSentences
