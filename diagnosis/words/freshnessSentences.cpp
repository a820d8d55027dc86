// The words of the frames' age at a program's pace: each read, the remedy named, its lines.
#include "diagnosis/words/freshnessSentences.h"

#include "diagnosis/remedies.h"
#include "diagnosis/trialLength.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// Rounds for the eye only: 16.7 reads "17 ms" and 0.4 reads "0 ms", while the sentences below
// compare and divide the unrounded numbers.
std::string ms(double value) { return format("%.0f ms", value); }

// The back end as OpenCV names it (GSTREAMER, V4L2), as the tool's other lines name it.
std::string backendWords(const Facts& f) { return text(f, "backend"); }

// How the read was made: "V4L2 with CAP_PROP_BUFFERSIZE 1". The pipeline read is in the JSON
// and in the lines named, not in the sentence.
std::string wayOf(const Facts& f) {
    const std::string remedy = text(f, "remedy");
    const std::string device = decimal(f, "device");
    // The remedy decides first, so a read made with one of these four is named by it even when its
    // finding also holds a pipeline.
    if (remedy == remedies::bufferOne) return backendWords(f) + " with CAP_PROP_BUFFERSIZE 1";
    if (remedy == remedies::grabAhead) {
        return backendWords(f) + " grabbing " + decimal(f, "grabs") + " times a retrieve";
    }
    if (remedy == remedies::readerThread) return backendWords(f) + " with a reader thread";
    if (remedy == remedies::appsinkDrop) return "GStreamer's dropping appsink";
    // Only the key's presence counts, its text is not used: a plain read with a pipeline is told
    // as what cv::VideoCapture gives for the bare number. leftOut relies on this and sets an empty
    // one.
    if (f.contains("pipeline")) return "GSTREAMER as cv::VideoCapture(" + device + ") reads it";
    return backendWords(f) + " as the frames come";
}

// What the back end answered to the buffer's size, when it was asked.
std::string bufferAnswer(const Facts& f) {
    // Without this key the size was not asked for, so a known count of buffers is told as the
    // queue's own length and not as an answer.
    if (!f.contains("bufferSizeSet")) {
        return f.contains("buffers") ? "; its queue " + decimal(f, "buffers") + " buffers" : "";
    }
    // From here on the size was asked for. A refusal ends the matter, and a count of buffers in
    // the finding is then left unsaid.
    if (!f.value("bufferSizeSet", false)) return "; set(CAP_PROP_BUFFERSIZE, 1) refused";
    if (!f.contains("buffers")) return "; set(CAP_PROP_BUFFERSIZE, 1) taken";
    const long long buffers = whole(f, "buffers");
    // A driver may grant another number than the one asked for: 4 buffers read "; 4 buffers
    // granted for 1".
    return buffers == 1 ? "; 1 buffer granted"
                        : "; " + std::to_string(buffers) + " buffers granted for 1";
}

}  // namespace

namespace freshnessSentences {

std::string read(const Facts& f) {
    const std::string sentence = "read through " + wayOf(f) + ": ";
    // The exits go from the least known to the most: not ended, not opened, no frame, no age. A
    // finding without "finished" counts as ended, but one without "opened" counts as not opened,
    // so a read that worked must say so.
    if (!f.value("finished", true)) {
        return sentence + "it did not end in time; the tool stopped waiting and reads no more";
    }
    const std::string error = f.contains("error") ? ": " + text(f, "error") : std::string();
    if (!f.value("opened", false)) return sentence + "it could not be opened" + error;
    if (whole(f, "frames") == 0) return sentence + "it gave no frame" + error;
    const double period = number(f, "periodMs");
    const long long counted = whole(f, "frames");
    // A negative median is the mark for "no age known", not a measurement. It has to leave here,
    // before the lines below print it as an age; the rate and the buffers can still be told.
    if (number(f, "medianAgeMs") < 0) {
        return sentence + frames(counted) + format(", %.1f fps; ", number(f, "fps")) +
               "the back end tells no frame's own time, so no age" + bufferAnswer(f);
    }
    std::string told = sentence + ms(number(f, "medianAgeMs")) + " old";
    // A period of 0 means the camera's pace is not known, and the test keeps it out of the
    // division. A median of 50 ms at a period of 33.3 ms gives "1.5 periods".
    if (period > 0) told += format(", %.1f periods", number(f, "medianAgeMs") / period);
    told += " (median of " + std::to_string(counted) + ", worst " + ms(number(f, "worstAgeMs")) +
            ")" + (number(f, "fps") > 0 ? format("; %.1f fps", number(f, "fps")) : std::string());
    // Whether every frame was seen is told only of enough frames, after the queue's first.
    if (period > 0 && counted >= 5) {
        told += whole(f, "skipped") == 0 ? ", every frame the camera made"
                                         : ", " + frames(whole(f, "skipped")) + " unseen";
    }
    if (f.contains("stallMs")) {
        told += "; a stall of " + ms(number(f, "stallMs")) + ": no baseline";
    }
    // vivid stamps a frame with the time it was due, ahead of the clock: such a frame is new.
    if (f.contains("aheadMs") && number(f, "medianAgeMs") < 1) {
        told += "; stamped " + ms(number(f, "aheadMs")) + " ahead of the clock: new";
    }
    return told + bufferAnswer(f);
}

// Sets two ages side by side, the chosen way's and that of the frames as they come, and ends by
// announcing the lines of code, which fresh.code words.
std::string best(const Facts& f) {
    return "camera " + decimal(f, "device") + "'s freshest frames for the least cost at " +
           ms(number(f, "workMs")) + ": " + wayOf(f) + ", " + ms(number(f, "medianAgeMs")) +
           " old against " + ms(number(f, "asItComesMs")) + " as they come" +
           (number(f, "fps") > 0 ? format(" (%.1f fps)", number(f, "fps")) : std::string()) +
           "; its lines follow";
}

std::string code(const Facts& f) {
    const std::string place = text(f, "place");
    std::string where = "in place of each read";
    // At most one of these holds. A place not listed keeps the first wording, "in place of each
    // read", so a new place has to be added here to be told rightly.
    if (place == "top") where = "at the top of the file";
    if (place == "open") where = "to open camera " + decimal(f, "device");
    if (place == "opened") where = "once the camera is open";
    if (place == "release") where = "before camera.release()";
    // The line first, its place after it as the language's comment.
    std::string sentence;
    // Each entry ends with a comma and a space so that the place can close the sentence. With a
    // Python line A, a C++ line B and the place "top" it reads "A  # Python, B  // C++, at the top
    // of the file". Without a list, only the place is left.
    for (const Facts& lines : f.value("code", Facts::array())) {
        const std::string language = text(lines, "language");
        sentence +=
            text(lines, "lines") + (language == "Python" ? "  # " : "  // ") + language + ", ";
    }
    return sentence + where;
}

// Gives each known reason its own sentence and returns. The last sentence takes whatever reason is
// left, and it claims that remedies were read and did not help, so a new reason needs its own case
// above it.
std::string none(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string reason = text(f, "reason");
    const std::string work = ms(number(f, "workMs")) + " of work";
    if (reason == "no-ages") {
        return "no remedy named for " + camera +
               ": the back end tells no frame's own time, so none could be shown fresher";
    }
    if (reason == "fresh-already") {
        // The 1.5 is part of the text and is not read from the facts or tested here: whoever
        // changes the bound by which frames count as fresh must change this wording too.
        return camera + "'s frames are fresh at " + work + " through " + backendWords(f) + " (" +
               ms(number(f, "asItComesMs")) +
               format(" old, within 1.5 of its %.0f ms periods): nothing to cure",
                      number(f, "periodMs"));
    }
    if (reason == "stalled") {
        return "no remedy named for " + camera + ": it sent nothing for " +
               ms(number(f, "stallMs")) +
               " while read as the frames come, so that read measures no remedy";
    }
    // Here no remedy was measured at all, so the sentence tells how long the frames waited and
    // names what usually helps, without a figure for it.
    if (reason == "not-tried") {
        return "no remedy could be read for " + camera + " at " + work +
               " within the bound: " + "its frames waited " + ms(number(f, "asItComesMs")) +
               " in the queue while the program worked; a reader thread or grabbing ahead is "
               "what frees it";
    }
    return "no remedy made " + camera + "'s frames clearly fresher at " + work + " than " +
           backendWords(f) + " as they come (" + ms(number(f, "asItComesMs")) +
           " old) at as many frames a second: reading and converting each frame is what takes "
           "the time; a smaller size or a lower rate makes it cheaper";
}

// Speaks of two back ends: "backend" is the one OpenCV took when none was named, "trialBackend"
// the one used in the trial. It ends on a colon, so it leads into a finding about the latter and
// does not stand alone.
std::string defaultFresh(const Facts& f) {
    return "as cv::VideoCapture(" + decimal(f, "device") + ") reads camera " +
           decimal(f, "device") + ", naming no back end, its frames are fresh at " +
           ms(number(f, "workMs")) + " of work (" + backendWords(f) + ", " +
           ms(number(f, "asItComesMs")) + " old): no cure needed; through " +
           text(f, "trialBackend") + ":";
}

std::string leftOut(const Facts& f) {
    std::string reads;
    for (const Facts& read : f.at("reads")) {
        // wayOf looks for the device in the facts it is given, but the entries of "reads" share
        // the outer finding's one. A copy takes it in, since the entry itself is const.
        Facts way = read;
        way["device"] = f.at("device");
        // Through GStreamer a plain read should be named as cv::VideoCapture's own. wayOf does
        // that for a finding that holds the key "pipeline", so an empty one is enough.
        if (text(read, "remedy") == remedies::asItComes && text(read, "backend") == "GSTREAMER") {
            way["pipeline"] = "";
        }
        reads += (reads.empty() ? "" : ", ") + wayOf(way);
    }
    return "left out at " + ms(number(f, "workMs")) + " of work, for the reads to fit in " +
           rateNumber(number(f, "seconds")) + " s with two frames each: " + reads;
}

// Has three endings: the back end refused the size, it took it and the frames came fresher, or it
// took it to no effect. Both endings without a gain send the reader to --work, which tries the
// other ways.
std::string bufferOne(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string pace = ms(number(f, "workMs"));
    // A missing answer counts as a refusal here, whereas bufferAnswer takes it as never having
    // asked. A finding for this sentence must therefore carry the key whenever the size was taken.
    if (!f.value("bufferSizeSet", false)) {
        return "set(CAP_PROP_BUFFERSIZE, 1) returned false for " + camera + " through " +
               backendWords(f) +
               ": it does not take the buffer's size, so that is no cure here; "
               "webcam-check --device " +
               decimal(f, "device") + " --work TIME tries the other ways at your program's pace";
    }
    std::string granted;
    // The count is optional: when it is absent the sentence runs on without the brackets.
    if (f.contains("buffers")) {
        const long long buffers = whole(f, "buffers");
        granted = buffers == 1 ? " (the driver granted 1 buffer)"
                               : " (the driver granted " + std::to_string(buffers) +
                                     " buffers for the 1 asked)";
    }
    // Shared by both endings below, so that the same three ages stand behind either verdict:
    // median, worst, and the trial's own without the setting.
    const std::string figures = "with CAP_PROP_BUFFERSIZE 1" + granted +
                                ", frames read at the "
                                "trial's pace (" +
                                pace + " a frame besides the read) were " +
                                ms(number(f, "medianAgeMs")) + " old (median; " +
                                ms(number(f, "worstAgeMs")) + " at worst) instead of " +
                                ms(number(f, "trialAgeMs"));
    // The verdict comes with the finding and is not worked out again from the ages above; the two
    // have to agree before they reach this function.
    if (f.value("helped", false)) {
        return figures +
               ": camera.set(CAP_PROP_BUFFERSIZE, 1) before the first read gives "
               "fresher frames on " +
               camera;
    }
    return figures + ": it does not help on " + camera + "; webcam-check --device " +
           decimal(f, "device") + " --work TIME tries the other ways at your program's pace";
}

std::string notRead(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    // The count of frames means something only for a camera that opened, so that is asked first.
    // An opened camera is told against trialLength, the number of frames a full trial reads.
    const std::string why = !f.value("opened", false)
                                ? camera + " could not be opened"
                                : camera + " gave the trial " + frames(whole(f, "framesRead")) +
                                      " of " + std::to_string(trialLength);
    // Written without a space, unlike ms(), because it is given as the option's value: 40 reads
    // "--work 40ms".
    return why + ", so it was not read at a program's pace (--work " +
           format("%.0fms", number(f, "workMs")) + "): make it deliver first";
}

}  // namespace freshnessSentences
