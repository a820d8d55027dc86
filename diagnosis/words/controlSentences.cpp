// The words of a camera's settings: what proving each showed, and automatic exposure answered.
#include "diagnosis/words/controlSentences.h"

#include <cstring>
#include <map>

#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// A summary names this many settings.
constexpr long long namedSettings = 6;

// A figure without an entry here is shown under its own key, so a new one still gives a readable
// sentence.
std::string figureName(const std::string& figure) {
    static const std::map<std::string, const char*> names = {{"brightness", "mean brightness"},
                                                             {"spread", "spread of brightness"},
                                                             {"saturation", "strength of colour"},
                                                             {"hue", "colours' angle"}};
    const auto found = names.find(figure);
    return found != names.end() ? found->second : figure;
}

// `key` picks which reading to word, "before" or "after". Hue is an angle and gets a degree sign;
// the other figures are bare whole numbers.
std::string figureValue(const Facts& f, const char* key) {
    return format(text(f, "figure") == "hue" ? "%.0f°" : "%.0f", number(f, key));
}

// Needs "figure", "before" and "after" in the facts. A brightness from 92.3 to 141.8 reads "mean
// brightness 92 → 142".
std::string figureMove(const Facts& f) {
    return figureName(text(f, "figure")) + " " + figureValue(f, "before") + " → " +
           figureValue(f, "after");
}

std::string readBack(const Facts& f) { return format("%.0f", number(f, "readBack")); }

// Joins what is known of a refusal: the system's error, what the setting needs before it can be
// written, both parted by a semicolon, or neither. Empty then, and the caller leaves out its
// brackets.
std::string refusalReason(const Facts& f) {
    std::string reason;
    if (f.contains("errno")) {
        const int error = static_cast<int>(whole(f, "errno"));
        // 13 is EACCES; its name is put before the system's words because programmers search for
        // it.
        reason = std::string(error == 13 ? "EACCES: " : "") + std::strerror(error);
    }
    if (f.contains("needs")) {
        reason +=
            (reason.empty() ? "" : "; ") + std::string("writable only with ") + text(f, "needs");
    }
    return reason;
}

// A missing "restored" counts as not put back, so a fact left out is never told as a success. The
// failing case also says what the setting reads now.
std::string putBackWords(const Facts& f) {
    if (f.value("restored", false)) return "put back to " + decimal(f, "original");
    return format("NOT put back: it reads %.0f, not ", number(f, "restoredValue")) +
           decimal(f, "original");
}

}  // namespace

namespace controlSentences {

// Words one setting's proof in full. "owned" and "refused" return early, since no new value took
// hold and there is nothing to put back; the other verdicts share the opening "set() to ..." and
// the closing words on whether the old value came back.
std::string proof(const Facts& f) {
    const std::string head = text(f, "control") + " (CAP_PROP_" + text(f, "property") + "): ";
    const std::string verdict = text(f, "verdict");
    const std::string asked = decimal(f, "asked");
    if (verdict == "owned") {
        // A value that held still is given once, "120"; one that moved as a range, "120 to 180".
        const std::string reads =
            number(f, "lowest") == number(f, "highest")
                ? format("%.0f", number(f, "lowest"))
                : format("%.0f to %.0f", number(f, "lowest"), number(f, "highest"));
        return head + "its automatic setting holds it (it read " + reads +
               " as the frames came), so it was watched, not written: a write would change only "
               "the value kept for when the automatic setting is off" +
               (f.contains("needs") ? "; to set it, first " + text(f, "needs") : "");
    }
    // Ends with the original value in place of putBackWords(), as the refused write left it
    // standing.
    if (verdict == "refused") {
        const std::string reason = refusalReason(f);
        return head + "set() to " + asked + " was refused" +
               (reason.empty() ? "" : " (" + reason + ")") + "; it stays " + decimal(f, "original");
    }
    std::string sentence = head + "set() to " + asked;
    if (verdict == "moves") {
        sentence += format(
            ", but it read %.0f to %.0f as the frames came: an automatic setting "
            "owns it",
            number(f, "lowest"), number(f, "highest"));
        if (f.contains("needs")) sentence += "; to set it, first " + text(f, "needs");
    } else if (verdict == "unread") {
        sentence += " was taken, but get() answers -1, OpenCV's \"not there\"";
    } else if (verdict == "clamped") {
        sentence += ", read back " + readBack(f) + ": the driver clamped or rounded it";
    } else if (verdict == "no-effect") {
        // Unlike the last branch, this one takes the "figure" facts for granted: the verdict rests
        // on a picture that was measured and did not move.
        sentence += " and read back " + readBack(f) + ", but the picture did not move (" +
                    figureMove(f) + "): set() and get() agree while the camera ignores it";
    } else {
        // Reached by "taken", and by any verdict not named above. The picture's change is told
        // only where a figure was measured.
        sentence += " and read back " + readBack(f);
        if (f.contains("figure")) sentence += "; the picture's " + figureMove(f);
    }
    return sentence + "; " + putBackWords(f);
}

// The same verdicts as proof(), in a few words. An unknown verdict ends in the last branch here,
// "get() says -1", but is worded as taken in proof(), so a new verdict needs a branch in both.
std::string proofInBrief(const Facts& f) {
    const std::string verdict = text(f, "verdict");
    std::string brief;
    if (verdict == "taken") {
        brief = "taken" + (f.contains("figure") ? ": " + figureMove(f) : std::string());
    } else if (verdict == "no-effect") {
        brief = "no effect: " + figureMove(f);
    } else if (verdict == "clamped") {
        brief = "clamped: " + decimal(f, "asked") + " read " + readBack(f);
    } else if (verdict == "refused") {
        brief = f.contains("errno")
                    ? "refused (" +
                          std::string(std::strerror(static_cast<int>(whole(f, "errno")))) + ")"
                    : std::string("refused");
    } else if (verdict == "moves") {
        brief = format("moves by itself (%.0f to %.0f)", number(f, "lowest"), number(f, "highest"));
    } else if (verdict == "owned") {
        // Returns at once: nothing was written, so neither "put back" nor "NOT put back" would be
        // true.
        return format("held by its automatic setting (read %.0f to %.0f), not written",
                      number(f, "lowest"), number(f, "highest"));
    } else {
        brief = "get() says -1";
    }
    return brief + (f.value("restored", false) ? ", put back" : ", NOT put back");
}

// Tells the proof in the order of its steps: the exposure time tried while automatic, the switch
// to manual, the time tried again, and the way back. Each step's words hang on the sentence so
// far, so the order of the appends is the order of the story.
std::string exposure(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string automaticName = text(f, "automaticName");
    // Kept as a string because it is said twice, first as the state at the start and last as the
    // value that leads back to it.
    const std::string automatic = "CAP_PROP_AUTO_EXPOSURE " + decimal(f, "automaticValue") +
                                  (automaticName.empty() ? "" : " (" + automaticName + ")");
    std::string sentence = "exposure on " + camera + ", as proven here: while automatic (" +
                           automatic + "), CAP_PROP_EXPOSURE ";
    const std::string whileAutomatic = text(f, "whileAutomatic");
    if (whileAutomatic == "refused") {
        sentence += "was refused";
        if (f.contains("errnoWhileAutomatic")) {
            const int error = static_cast<int>(whole(f, "errnoWhileAutomatic"));
            sentence +=
                std::string(" (") + (error == 13 ? "EACCES: " : "") + std::strerror(error) + ")";
        }
    } else if (whileAutomatic == "no-effect") {
        sentence += "was taken but did not move the picture";
    } else {
        // Verdicts without words of their own are quoted as they stand.
        sentence += "gave \"" + whileAutomatic + "\"";
    }
    const std::string manual = "CAP_PROP_AUTO_EXPOSURE " + decimal(f, "manualValue");
    // Without manual mode there is no time to prove, so the sentence ends here and the facts on
    // the time are not read. A missing "manualTaken" counts as refused.
    if (!f.value("manualTaken", false)) {
        return sentence + "; " + manual + " (manual) was refused, so OpenCV cannot set the time " +
               "here";
    }
    sentence += "; " + manual + " switched it to manual";
    // Explains the 0.75 and 0.25 often seen in OpenCV code, which only makes sense where manual is
    // 1. The part on 0.25 is added only if "zeroOffered" is there and false.
    if (whole(f, "manualValue") == 1) {
        sentence += std::string(" (0.75 rounds to 1, so it means manual too") +
                    (f.value("zeroOffered", true) ? ""
                                                  : "; 0.25 rounds to 0, which this "
                                                    "camera does not offer") +
                    ")";
    }
    const std::string verdict = text(f, "timeVerdict");
    const std::string time = "CAP_PROP_EXPOSURE " + decimal(f, "timeAsked");
    const std::string unit = text(f, "unit");
    // 100 µs is a tenth of a millisecond, hence the division: 156 gives "15.6 ms". Dividing by
    // 10.0 keeps the fraction. The unit must match this string byte for byte, its µ included; with
    // any other, no conversion is shown.
    const std::string inUnits =
        unit == "100 µs" ? format(" (in 100 µs: %.1f ms)", whole(f, "timeAsked") / 10.0) : "";
    if (verdict == "taken") {
        sentence += ", then " + time + inUnits + " was taken";
        // The brightness is optional: a time can be taken without a picture measured on both sides
        // of it.
        if (f.contains("before")) {
            sentence += format(" and the mean brightness went %.0f → %.0f", number(f, "before"),
                               number(f, "after"));
        }
    } else {
        sentence += ", then " + time + inUnits + " gave \"" + verdict + "\"";
    }
    sentence += "; back to automatic with " + automatic;
    // One flag answers for both settings, the mode and the time; if it is missing, they count as
    // not put back.
    return sentence + (f.value("restored", false) ? "; both put back" : "; NOT all put back");
}

// codeLinesOf() runs the last language's line to the end of the sentence, so words added after the
// code would be taken for part of it.
std::string exposureCode(const Facts& f) {
    // The way back in words before the code: what follows "in C++:" is code alone.
    return withCode("to set camera " + decimal(f, "device") +
                        "'s exposure yourself (CAP_PROP_AUTO_EXPOSURE " +
                        decimal(f, "automaticValue") + " puts it back to automatic)",
                    f, ", ");
}

std::string summary(const Facts& f) {
    // The fact "reached" has to be there, as a list of names; an empty list is what says that
    // nothing can be changed.
    const Facts& reached = f.at("reached");
    const std::string camera = "camera " + decimal(f, "device");
    std::string sentence;
    if (reached.empty()) {
        sentence = "a program can change none of " + camera + "'s settings through OpenCV";
    } else {
        // Counts all the settings, though only the first few are named: with 8 reached it says "8
        // of", names six and ends in ", ...".
        sentence = "a program can change " + std::to_string(reached.size()) + " of " + camera +
                   "'s settings through OpenCV (";
        long long named = 0;
        for (const Facts& name : reached) {
            if (named == namedSettings) break;
            // The counter goes up inside the test, so the first name gets no comma before it and
            // each later one does.
            sentence += (named++ > 0 ? ", " : "") + name.get<std::string>();
        }
        if (static_cast<long long>(reached.size()) > named) sentence += ", ...";
        sentence += ")";
    }
    // Settings that OpenCV does not reach; the clause is dropped when there are none, and the
    // brackets when no tool is given.
    const long long others = whole(f, "others");
    if (others > 0) {
        sentence += ", and " + std::to_string(others) + " more only with other tools" +
                    (text(f, "tool").empty() ? "" : " (" + text(f, "tool") + ")");
    }
    return sentence + "; see them, proven and put back, with webcam-check --controls " +
           decimal(f, "device");
}

std::string noExposure(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    // Only DSHOW has its own words. Any other back end gets the answer below, which speaks of
    // V4L2's control names.
    if (text(f, "backend") == "DSHOW") {
        return camera +
               " offers no exposure setting through DirectShow (its filter has no "
               "IAMCameraControl exposure), so CAP_PROP_EXPOSURE has nothing to set; and "
               "OpenCV's DirectShow back end has no CAP_PROP_AUTO_EXPOSURE at all (set() "
               "returns false)";
    }
    return camera +
           " has no exposure setting that OpenCV reaches: its driver lists neither "
           "auto_exposure nor exposure_time_absolute, so CAP_PROP_EXPOSURE and "
           "CAP_PROP_AUTO_EXPOSURE have nothing to set on it";
}

std::string notOpened(const Facts& f) {
    return "camera " + decimal(f, "device") + " could not be opened to prove its settings";
}

// Says that the setting was put back without looking at a fact for it, so whoever reports this
// error must have restored the setting first.
std::string error(const Facts& f) {
    return "proving the settings ended with an error: " + text(f, "error") +
           "; the setting under proof was put back";
}

}  // namespace controlSentences
