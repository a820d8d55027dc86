// The sentences of what a program gets: OpenCV's default back end, the modes read, and the
// lines said before a step that may take a while.
#include "diagnosis/words/programSentences.h"

#include <cmath>

#include "devices/cameraKind.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// A rate measured: to a tenth of a frame a second.
std::string measuredRate(double fps) { return rateText(std::round(fps * 10) / 10); }

// Ends in "gets " with its space, so the caller appends the object straight away: defaultBackend a
// back end's name, defaultNotOpened "no answer" or "nothing".
std::string programOpening(const Facts& f) {
    return "a program that opens camera " + decimal(f, "device") + " with cv::VideoCapture(" +
           decimal(f, "device") + "), naming no back end, gets ";
}

// Starts with a space, to follow a word directly. An origin other than "debian" is told as the
// OpenCV built into the tool.
std::string inOpenCv(const Facts& f) {
    return text(f, "origin") == "debian"
               ? " in Debian's OpenCV (a pip-installed OpenCV has other back ends)"
               : " in the OpenCV built into this tool";
}

// What GStreamer said when asked again why it did not open or read the camera, and what to do:
// name `reader`, the back end that reads it.
std::string refusalWords(const Facts& f, const std::string& reader) {
    // The result is a clause without a full stop, which both callers put after ": ". `reader` is
    // the part after CAP_: defaultBackend passes the trial's back end, passedOver the one OpenCV
    // chose in the end.
    const Facts& said = f.at("refusal");
    const std::string device = decimal(f, "device");
    // A pipeline that started the second time has no failure to explain, so this returns before
    // the element, the message and the cause are read.
    if (said.value("started", false)) {
        return "asked again on its own, GStreamer started OpenCV's pipeline for camera " + device +
               ", so what stopped it then did not last";
    }
    // The element may be empty: "v4l2src0" with the message "x" gives v4l2src0 said "x", and
    // without an element the sentence goes on with said "x" alone, without a double space.
    std::string words = "GStreamer could not start OpenCV's pipeline for camera " + device +
                        " (v4l2src ! videoconvert ! appsink): " +
                        (text(said, "element").empty() ? "" : text(said, "element") + " ") +
                        "said \"" + text(said, "message") + "\"";
    if (!text(said, "detail").empty()) words += " (" + text(said, "detail") + ")";
    const std::string cause = text(said, "cause");
    const std::string chosen = "cv::VideoCapture(" + device + ", cv::CAP_" + reader + ")";
    // The cause picks the advice. "format" and "missing-plugin" can be got round by naming another
    // back end, so they end with the call in `chosen`; "busy" does not, as the camera is held by
    // another program and closing that one is the remedy.
    if (cause == "format") {
        // The camera's own format is told only if it is known: with "H264" the bracket reads "this
        // camera sends H264, and OpenCV's pipeline converts only raw video", without it only the
        // second half.
        const std::string format = f.contains("cameraFormat")
                                       ? "this camera sends " + text(f, "cameraFormat") + ", and "
                                       : "";
        return words + ": the camera and OpenCV's pipeline agree on no format (" + format +
               "OpenCV's pipeline converts only raw video); name the back end that reads it: " +
               chosen;
    }
    if (cause == "busy") {
        return words + ": another program holds the camera; close it, then try again";
    }
    if (cause == "missing-plugin") {
        return words +
               ": GStreamer lacks a plugin for this camera; install the plugin package "
               "that has it, or name the back end that reads it: " +
               chosen;
    }
    // A cause not named above gets no advice, only GStreamer's own words.
    return words;
}

}  // namespace

namespace programSentences {

// The step picks the sentence, and the device and the limit are worded before the step is looked
// at. A step without a branch of its own falls through to the DirectShow line at the end, so a new
// step needs its branch before that return or it is announced as something else.
std::string waiting(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string step = text(f, "step");
    const std::string limit = rateNumber(number(f, "seconds")) + " s";
    if (step == "default-backend") {
        return "opening " + camera + " as cv::VideoCapture(" + decimal(f, "device") +
               ") does, with no back end named, to see what a program gets that way (up to " +
               limit + ")";
    }
    // Both steps count modes in the same words, "1 mode it offers" or "3 modes it offers", and in
    // both the limit covers all the modes together, not each one.
    if (step == "better-modes" || step == "mode-search") {
        const long long modes = whole(f, "modes");
        const std::string count =
            std::to_string(modes) + (modes == 1 ? " mode" : " modes") + " it offers";
        const std::string each = "up to " + limit + " in all";
        if (step == "mode-search") {
            return camera + " gave no frame as OpenCV set it up: trying " + count +
                   ", best first, until one delivers (" + each + ")";
        }
        return "reading " + camera + " in " + count + ", to see what OpenCV delivers in each (" +
               each + ")";
    }
    if (step == "own-values") {
        return "reading " + camera +
               " again through the tool's back end, as a program gets its frames by default and "
               "with CAP_PROP_CONVERT_RGB 0, for its own values (up to " +
               limit + ")";
    }
    if (step == "bandwidth-way-out") {
        const long long modes = whole(f, "modes");
        std::string others;
        // The other cameras are joined with " and ", and their number decides between "camera" and
        // "cameras": device 0 with others 1 and 2 reads "camera 0 again beside cameras 1 and 2".
        for (const Facts& other : f.at("others")) {
            others += (others.empty() ? "" : " and ") + std::to_string(other.get<long long>());
        }
        return "reading " + camera + " again beside camera" +
               (f.at("others").size() == 1 ? " " : "s ") + others + ", in " +
               std::to_string(modes) + (modes == 1 ? " mode" : " modes") +
               " it offers that ask less of the USB bandwidth, until one streams beside them (up "
               "to " +
               limit + " in all)";
    }
    // The mere presence of "cameras" makes the sentence plural; its content is not read here.
    // "seconds" is the planned length of the read in this step, not a limit, so it is worded
    // without "up to".
    if (step == "long-read") {
        return "reading " + std::string(f.contains("cameras") ? "the cameras" : camera) +
               " on for " + rateNumber(number(f, "seconds")) +
               " s as a program's main loop would, from a capture opened anew, to see whether " +
               std::string(f.contains("cameras") ? "they keep" : "it keeps") +
               " delivering (Ctrl+C ends it with the summary so far)";
    }
    // Three times that are easily mixed up: "at" is how far into the long read the failure came
    // (12.34 gives "12.3 s"), "waitedSeconds" how long that read had waited, and "seconds" the
    // limit for the recovery that now starts.
    if (step == "long-recovery") {
        return "a read of " + camera + " failed " + format("%.1f s", number(f, "at")) +
               " into the long read, after waiting " + seconds(number(f, "waitedSeconds")) +
               ": reading on from the same capture, then releasing it and opening it again, "
               "until it delivers (up to " +
               limit + ")";
    }
    if (step == "msmf-reopen") {
        return "Media Foundation took " + seconds(number(f, "openSeconds")) + " to open " + camera +
               ": opening it again with " + text(f, "variable") +
               "=0, without its hardware transforms, to see whether they slow it (up to " + limit +
               ")";
    }
    if (step == "libcamera") {
        return "trying " + camera + " through libcamera, the way such cameras are read (up to " +
               limit + ")";
    }
    if (step == "fresh") {
        const long long reads = whole(f, "reads");
        return "reading " + camera + " as a program that works " +
               format("%.0f ms", number(f, "workMs")) +
               " on each frame would, as the frames come and with each way of getting fresher "
               "ones: " +
               std::to_string(reads) + (reads == 1 ? " read" : " reads") + " at most (up to " +
               limit + " in all)";
    }
    if (step == "python") {
        const long long pythons = whole(f, "pythons");
        // The number changes the sentence in two places: one Python gives "which cv2 it imports",
        // two give "which cv2 each imports".
        return "asking " + std::to_string(pythons) + (pythons == 1 ? " Python" : " Pythons") +
               " a program would run which cv2 " + (pythons == 1 ? "it imports" : "each imports") +
               " and what cv2.VideoCapture(" + decimal(f, "device") +
               ") gets there, from an empty folder of the tool's own (up to " + limit + " in all)";
    }
    if (step == "python-check") {
        return "asking " + text(f, "path") + ", named with --python, whether it answers as a " +
               "Python interpreter does (up to " + limit + ")";
    }
    if (step == "buffer-one") {
        return "reading " + camera + " again with CAP_PROP_BUFFERSIZE 1 at the trial's pace (" +
               format("%.0f ms", number(f, "workMs")) +
               " a frame besides the read), to see whether it gives fresher frames (up to " +
               limit + ")";
    }
    if (step == "controls") {
        // The number of settings travels under the key "modes" in this step.
        const long long settings = whole(f, "modes");
        return "proving " + std::to_string(settings) + (settings == 1 ? " setting" : " settings") +
               " of " + camera + " through OpenCV, one at a time, each put back after (up to " +
               limit + ")";
    }
    // Reached by each step not matched above, whatever its name.
    return "asking DirectShow to start " + camera + " on its own, to see why it failed (up to " +
           limit + ")";
}

// The sentence grows in the order a program meets things: which back end, how long it took to
// open, what it read, and last how that compares with the tool's own trial.
std::string defaultBackend(const Facts& f) {
    std::string sentence = programOpening(f) + text(f, "backend") + inOpenCv(f) +
                           ": it opened in " + seconds(number(f, "openSeconds"));
    // With no frame there is no size, format or rate to tell, so this branch returns before they
    // are read. The trial is needed here only when there is a refusal, to name the back end that
    // does read the camera.
    if (whole(f, "frames") == 0) {
        sentence += " but read no frame";
        if (f.contains("error")) sentence += " (OpenCV raised: " + text(f, "error") + ")";
        if (f.contains("refusal")) {
            sentence += ": " + refusalWords(f, text(f.at("trial"), "backend"));
        }
        return sentence;
    }
    sentence += " and read " + sizeText(f.at("size"));
    if (!text(f, "fourcc").empty()) sentence += " in " + text(f, "fourcc");
    // A rate of zero or less means none is known and is left out. One that is known is rounded to
    // a tenth: 29.97 becomes 30.
    if (number(f, "fps") > 0) sentence += " at " + measuredRate(number(f, "fps"));
    const Facts& trial = f.at("trial");
    // "type" stands in the facts only when it is worth telling; its presence is what brings in the
    // comparison with the trial's frame type.
    if (f.contains("type")) {
        sentence += " as " + text(f, "type") + " frames, where this tool's " +
                    text(trial, "backend") + " gave " + text(trial, "type");
    }
    // A missing "sameAsTrial" counts as a difference, so the comparison is left out only when the
    // facts say outright that both read the same.
    if (f.value("sameAsTrial", false)) return sentence + ", as this tool did";
    sentence += "; this tool read " + sizeText(trial.at("size"));
    if (number(trial, "fps") > 0) sentence += " at " + measuredRate(number(trial, "fps"));
    sentence += " through " + text(trial, "backend");
    // The advice to name the trial's back end is the default. Only an explicit false for
    // "trialBetter" ends the sentence at the bare comparison.
    if (!f.value("trialBetter", true)) return sentence;
    return sentence + ": to read it that way, open it with cv::VideoCapture(" +
           decimal(f, "device") + ", cv::CAP_" + text(trial, "backend") + ")";
}

std::string defaultNotOpened(const Facts& f) {
    // Tested first because an opening that was cut off says nothing about which back ends would
    // have failed; "tried" is read only when OpenCV came to an end by itself.
    if (!f.value("finished", true)) {
        return programOpening(f) + "no answer" + inOpenCv(f) +
               ": OpenCV had not opened and read it when the tool stopped waiting";
    }
    std::string tried;
    for (const Facts& name : f.at("tried")) {
        tried += (tried.empty() ? "" : ", ") + name.get<std::string>();
    }
    return programOpening(f) + "nothing" + inOpenCv(f) + ": none of its camera back ends (" +
           tried + ") opened it";
}

std::string keptNode(const Facts& f) {
    // Counted after release(), so even one descriptor is enough to keep the node taken; that is
    // why the sentence has a singular form too.
    const long long held = whole(f, "descriptors");
    return "after release(), OpenCV's " + text(f, "backend") + " back end still held " +
           text(f, "node") + " open (" + std::to_string(held) +
           (held == 1 ? " descriptor" : " descriptors") + "): while a program that read camera " +
           decimal(f, "device") +
           " through it runs, the node stays taken, and the camera unplugged and plugged in "
           "again comes back under another number; this tool let go of it";
}

// The reasons are tested from the most basic on, and the first that applies ends the sentence: the
// back end is not built in, GStreamer lacks its element, GStreamer refused, Media Foundation did
// not open the camera, and last the plain fact that it did not open.
std::string passedOver(const Facts& f) {
    std::string sentence = "cv::VideoCapture(" + decimal(f, "device") + ") passes over " +
                           text(f, "backend") + ", which it tries before " + text(f, "chosen");
    if (!f.value("builtIn", true)) {
        sentence += ": this OpenCV does not have it built in, and no plugin of it opened camera " +
                    decimal(f, "device");
        // What holds for this OpenCV does not carry over here: the usual Windows builds do have
        // Media Foundation, so a program may read the camera through it although this one passed
        // it over.
        if (text(f, "backend") == "MSMF") {
            sentence +=
                " (OpenCV's usual Windows builds have Media Foundation built in, and "
                "programs built with them read cameras through it)";
        }
        return sentence;
    }
    // Comes before the refusal, since a missing element already explains the failure and has a
    // remedy of its own, the package.
    if (f.contains("missing")) {
        return sentence + ": GStreamer here has no " + text(f, "missing") +
               ", the element that reads V4L2 cameras (Debian's package " + text(f, "package") +
               " has it)";
    }
    if (f.contains("refusal")) return sentence + ": " + refusalWords(f, text(f, "chosen"));
    // The opposite of the case above: Media Foundation is built in here and still did not open the
    // camera, so the usual builds can be expected to pass on to the same back end as this one.
    if (text(f, "backend") == "MSMF") {
        return sentence + ": Media Foundation did not open camera " + decimal(f, "device") +
               ", so a program built with OpenCV's usual Windows builds, which try it first too, "
               "reads it through " +
               text(f, "chosen") + " as well";
    }
    return sentence + ": it did not open camera " + decimal(f, "device");
}

std::string modeAsked(const Facts& f) {
    const Facts& got = f.at("got");
    std::string delivered = sizeText(got.at("size"));
    if (!text(got, "fourcc").empty()) delivered += " in " + text(got, "fourcc");
    // Two rates are told apart: "fps" is worded as it stands, while "readFps" is the pace at which
    // frames came and is rounded to a tenth. A mode of 30 whose frames came at 14.96 is told with
    // 30 and with a pace of 15.
    if (number(got, "fps") > 0) delivered += " at " + rateText(number(got, "fps"));
    const std::string pace = "the frames came at " + measuredRate(number(got, "readFps"));
    // The pace is told even when the mode was taken, because a camera can accept a rate and still
    // deliver fewer frames.
    if (f.value("taken", false)) {
        return "the camera took the mode asked, " + modeText(f.at("asked")) + " (" + pace + ")";
    }
    std::string differs;
    const Facts& parts = f.at("differs");
    // Joins the parts after "another": "size" alone stays as it is, two give "size and rate",
    // three "size, format and rate". The first is tested before the last, so a single part gets no
    // " and ".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string part = parts[i].get<std::string>();
        differs += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + part;
    }
    return "the camera did not take the mode asked, " + modeText(f.at("asked")) +
           ": OpenCV delivered " + delivered + " instead (another " + differs + "; " + pace +
           "); what it offers is below";
}

std::string libraryOutput(const Facts& f) {
    const long long lines = whole(f, "lines");
    // A step other than these two is told as a read in one of the camera's modes. The words must
    // fit after "was read ".
    const std::string step = text(f, "step") == "default-backend"
                                 ? "as cv::VideoCapture(" + decimal(f, "device") + ") does"
                             : text(f, "step") == "fresh" ? "at a program's pace"
                                                          : "in a mode it offers";
    return "while camera " + decimal(f, "device") + " was read " + step +
           ", OpenCV or a library under it wrote " + std::to_string(lines) +
           (lines == 1 ? " line" : " lines") + " this tool does not know; the first: \"" +
           text(f, "first") + "\"";
}

std::string modeTried(const Facts& f) {
    const Facts& got = f.at("got");
    const std::string outcome = text(f, "outcome");
    std::string sentence = "asked for " + modeText(f.at("asked")) + ": ";
    // Built before the outcome is looked at, so `got` has to carry a size for each outcome, even
    // those whose sentence never uses it, such as "not-opened".
    std::string read = sizeText(got.at("size"));
    if (number(got, "fps") > 0) read += " at " + measuredRate(number(got, "fps"));
    // Goes into `read` itself, so each outcome that tells what was read also tells of damaged
    // frames: 3 damaged of 30 gives "complained of 3 of the 30 frames".
    if (whole(got, "damagedFrames") > 0) {
        read += " (the JPEG decoder complained of " + decimal(got, "damagedFrames") + " of the " +
                frames(whole(got, "frames")) + ")";
    }
    if (outcome == "unfinished") {
        sentence +=
            "the read did not end in time; the tool stopped waiting and reads no more modes";
    } else if (outcome == "not-opened") {
        sentence += "OpenCV could not open the camera again";
    } else if (outcome == "no-frame") {
        sentence +=
            "OpenCV opened the camera but read no frame in " + seconds(number(got, "seconds"));
    } else if (outcome == "size-kept") {
        sentence += "OpenCV delivered " + read + ": the back end kept its size";
    } else if (outcome == "other-size") {
        sentence += "OpenCV delivered " + read + ": the back end chose that size instead";
    } else if (outcome == "black") {
        sentence += "OpenCV read " + read + ", but every frame was black";
    } else if (outcome == "slow") {
        sentence += "OpenCV read " + read + ", well below the rate asked";
    } else {
        // An outcome not named above is worded as a plain success, so a new kind of failure needs
        // its own branch before this one.
        sentence += "OpenCV read " + read;
    }
    // The order matters: without a frame there is no delivered size to compare with, and hasSize
    // has to hold before "reportedSize" is fetched. It is told only when get() and the frames
    // disagree, for example 1280x720 reported and 640x480 read.
    if (whole(got, "frames") > 0 && hasSize(got, "reportedSize") &&
        got.at("reportedSize") != got.at("size")) {
        sentence += " (get() reports " + sizeText(got.at("reportedSize")) + ")";
    }
    // Outside the chain of outcomes, so an error that OpenCV raised is told with whichever of them
    // was found.
    if (got.contains("error")) sentence += " (OpenCV raised: " + text(got, "error") + ")";
    return sentence;
}

std::string modeCode(const Facts& f) {
    return withCode("to read camera " + decimal(f, "device") + " as " + modeText(f.at("mode")), f,
                    ", ");
}

}  // namespace programSentences
