// The sentences of what a trial met: why a camera did not open or start, the libcamera attempt,
// what was read and what the picture showed, where the time went, what the camera offers.
#include "diagnosis/words/trialSentences.h"

#include <map>

#include "diagnosis/words/kindSentences.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace trialSentences {

using Words = std::map<std::string, const char*>;

// The words for `token` in `words`, or `otherwise`.
const char* wordsFor(const Words& words, const std::string& token, const char* otherwise) {
    // A token that the table lacks gets `otherwise`, so a new token from the finding's maker still
    // yields a readable sentence until its row is added here.
    const auto found = words.find(token);
    return found != words.end() ? found->second : otherwise;
}

// 1. Why a camera could not be opened or started.

const char* nodeKindText(const std::string& kind) {
    // Built once, on the first call, and kept. The values are string literals, so the pointer
    // handed back stays valid for the whole run and no caller frees it.
    static const Words kinds = {
        {"metadata-capture", "a metadata capture node"},
        {"metadata-output", "a metadata output node"},
        {"memory-to-memory", "a memory-to-memory (codec or converter) node"},
        {"video-output", "a video output node"},
        {"vbi-capture", "a VBI capture node"},
        {"touch", "a touch sensor node"}};
    // The fallback keeps to what the caller's sentence has already said, that the node captures no
    // video, so it holds for whatever kind is not listed.
    return wordsFor(kinds, kind, "a node that does not capture video");
}

std::string notCaptureNode(const Facts& f) {
    std::string sentence =
        text(f, "node") + " is not a video capture node but " + nodeKindText(text(f, "kind"));
    // `captureIndex` alone decides whether another node is suggested, and `captureNode` is then
    // read without a check of its own, so a finding carries both or neither.
    if (!f.contains("captureIndex"))
        return sentence + "; no node of the same device captures video";
    // With node /dev/video1, kind "metadata-capture", captureIndex 0 and captureNode /dev/video0
    // this reads "/dev/video1 is not a video capture node but a metadata capture node; choose 0
    // (/dev/video0), the same device's camera".
    return sentence + "; choose " + decimal(f, "captureIndex") + " (" + text(f, "captureNode") +
           "), the same device's camera";
}

std::string gone(const Facts& f) {
    return text(f, "node") +
           " is gone: the camera was unplugged or switched off since it was listed; connect it "
           "and start again";
}

std::string noPermission(const Facts& f) {
    std::string sentence = "no permission to open " + text(f, "node");
    // `mode` stands for the whole set of owner, group and mode: without it none of the three is
    // read, and the sentence can only send the user to the administrator.
    if (!f.contains("mode")) return sentence + "; ask the administrator for access";
    const std::string group = text(f, "group");
    sentence +=
        " (owner " + text(f, "owner") + ", group " + group + ", mode " + text(f, "mode") + ")";
    // Joining the group is advised only when the facts say it would help. A finding without
    // `groupMayUse` counts as false and gets the owner-only ending.
    if (f.value("groupMayUse", false)) {
        return sentence + ": add your user to the group " + group + " (sudo usermod -aG " + group +
               " \"$USER\"), then log in again";
    }
    return sentence + ": only its owner may use it; ask the administrator for access";
}

std::string inUse(const Facts& f) {
    std::string sentence = text(f, "node") + " is in use by another program";
    // The list has to be present even when no holder is known; an empty one is what says so.
    const Facts& holders = f.at("holders");
    // This returns before `otherHolders` is looked at, so a count of further holders shows only
    // beside at least one listed process.
    if (holders.empty()) return sentence + " (one this user cannot see); close it and try again";
    // The first holder follows a colon, the later ones a comma. Holders named "cheese" (pid 812)
    // and "" (pid 901) give ": cheese (process 812), a program (process 901)".
    const char* separator = ": ";
    for (const Facts& holder : holders) {
        const std::string name = text(holder, "name");
        // The parentheses make the choice of name a std::string before `separator` is joined to
        // it; without them the `+` would bind first and the condition would be something else.
        sentence += separator + (name.empty() ? "a program" : name) + " (process " +
                    decimal(holder, "pid") + ")";
        separator = ", ";
    }
    // Holders beyond those in the list are only counted: with `otherHolders` at 2 the list ends in
    // " and 2 more", and at 0 nothing is added.
    if (whole(f, "otherHolders") > 0) {
        sentence += " and " + decimal(f, "otherHolders") + " more";
    }
    return sentence + "; close it and try again";
}

std::string mediaController(const Facts& f) {
    // This stands in the parentheses of the sentence below unless the facts describe a media
    // device, so the parentheses are never empty.
    std::string media = "its media device was not found";
    if (f.contains("mediaDevice")) {
        // The `contains` test has to come first: `f` is const, so operator[] cannot create a
        // missing entry here.
        const Facts& device = f["mediaDevice"];
        media = text(device, "node") + ", driver " + text(device, "driver");
        if (!text(device, "model").empty()) media += ", model " + text(device, "model");
    }
    std::string sentence = text(f, "node") +
                           " is a capture node of a camera pipeline that the media controller "
                           "sets up (" +
                           media +
                           "): OpenCV's V4L2 back end reads only cameras that stream without a "
                           "pipeline set up (USB webcams and the like)";
    // The EPIPE clause is spliced in before the closing advice, so the sentence ends on libcamera
    // whether or not the mismatch was seen. An absent flag counts as no mismatch.
    if (f.value("pipelineMismatch", false)) {
        sentence +=
            ", and starting this one fails with EPIPE: the formats along the pipeline do not "
            "match";
    }
    return sentence + "; libcamera drives such cameras";
}

const char* probeStepText(const std::string& step) {
    // The phrases are written to stand before " failed with ", as directShowFailed uses them, so a
    // new step needs a phrase in the same -ing form.
    static const Words steps = {{"bind", "binding the device to its capture filter"},
                                {"graph", "creating a filter graph"},
                                {"add-filter", "adding the camera to the filter graph"},
                                {"builder", "creating a capture graph builder"},
                                {"renderer", "adding a null renderer"},
                                {"render", "connecting the capture pin (RenderStream)"},
                                {"run", "starting the camera (IMediaControl::Run)"},
                                {"stop", "stopping the camera (IMediaControl::Stop)"}};
    return wordsFor(steps, step, "trying the camera");
}

std::string directShowFailed(const Facts& f) {
    std::string sentence = "DirectShow could not start camera " + decimal(f, "camera") + ": " +
                           probeStepText(text(f, "step")) + " failed with " + text(f, "result");
    // The system's own wording of the result is optional; when it is empty the parentheses go too,
    // and the result code stands alone.
    if (!text(f, "systemText").empty()) sentence += " (" + text(f, "systemText") + ")";
    // The remedy is chosen by whoever made the finding, and this function only puts it into words.
    // A token that matches none of the three tests below, the empty one included, ends the
    // sentence after the failure itself.
    const std::string remedy = text(f, "remedy");
    if (remedy == "privacy-setting") {
        return sentence +
               "; Windows does not let desktop apps use the camera: Settings > Privacy & "
               "security > Camera, turn on \"Let desktop apps access your camera\"";
    }
    if (remedy == "close-other-application") {
        return sentence +
               "; the camera is in use by another application: close it (a video call, another "
               "camera app) and try again";
    }
    if (remedy == "usb-bandwidth") {
        return sentence +
               "; Windows had nothing left to start its stream with: the USB controller's "
               "bandwidth, taken by cameras that stream on the same controller (the tool's own "
               "or another program's), or the power of a hub without a supply of its own; plug "
               "it into a port on another USB controller, or a powered hub, or stream one camera "
               "at a time";
    }
    return sentence;
}

std::string directShowStarted(const Facts& f) {
    return "asked on its own, DirectShow started camera " + decimal(f, "camera") +
           " without an error, so what kept its frames from OpenCV did not show at the start; "
           "with other cameras streaming meanwhile, the USB controller's bandwidth is the usual "
           "cause (wine's DirectShow does not tell it either: its V4L2 layer writes \"libv4l2: "
           "error turning on stream: No space left on device\" and sends no frame)";
}

// A noun phrase, not a sentence: feedStopped sets it in the middle of its own, so it carries no
// closing advice or punctuation.
std::string virtualCamera(const Facts& f) {
    return "the virtual camera \"" + text(f, "label") + "\" (" + text(f, "node") +
           ", v4l2loopback)";
}

std::string unfedCamera(const Facts& f) {
    return text(f, "node") + " is a virtual camera, \"" + text(f, "label") +
           "\" (v4l2loopback), that no program is feeding yet: start the program's virtual "
           "camera (in OBS: \"Start Virtual Camera\") or the program that writes into it, then "
           "try again";
}

std::string feedStopped(const Facts& f) {
    // The count of frames is what sets this apart from unfedCamera: here the feed had been
    // delivering and then ended, there nothing feeds the camera yet.
    return "the program feeding " + virtualCamera(f) + " stopped after " +
           frames(whole(f, "frames")) +
           ": it quit or stopped its virtual camera; start it again, then try again";
}

// 2. The libcamera attempt.

std::string libcameraCamera(const Facts& f) {
    // The shared subject of the sentences on a read and on a stopped camera; each goes on with its
    // own verb.
    return "libcamera camera \"" + text(f, "camera") + "\"";
}

std::string libcameraFrames(const Facts& f) {
    // The rate is worked out here and not taken from a fact: 45 frames in 1.5 s give 30.0 fps. A
    // time of zero gives 0.0 fps and not a division by zero.
    const double fps = number(f, "seconds") > 0 ? whole(f, "frames") / number(f, "seconds") : 0.0;
    return frames(whole(f, "frames")) + " of " + text(f, "size") + " in " +
           format("%.2f s (%.1f fps)", number(f, "seconds"), fps);
}

// The pipeline is quoted as the argument of a cv::VideoCapture call, so that the user can copy the
// call into a program; CAP_GSTREAMER goes with it because the string is a GStreamer pipeline and
// not a file name.
std::string libcameraRead(const Facts& f) {
    return libcameraCamera(f) + " reads: " + libcameraFrames(f) +
           " through OpenCV's GStreamer back end; open it with cv::VideoCapture(\"" +
           text(f, "pipeline") + "\", cv::CAP_GSTREAMER)";
}

std::string libcameraStopped(const Facts& f) {
    // `failedRead` is taken as text, where readFailed below takes its `read` fact as a number; the
    // maker of the finding has to keep to the type of each.
    return libcameraCamera(f) + " stopped: " + libcameraFrames(f) + ", then read " +
           text(f, "failedRead") + " failed, with \"" + text(f, "pipeline") + "\"";
}

std::string libcameraTimedOut(const Facts& f) {
    const std::string pipeline = text(f, "pipeline");
    // An attempt stopped before its pipeline was known has an empty one, and then the quoted part
    // is left out whole.
    return "the libcamera attempt did not end within " + decimal(f, "seconds") +
           " s and was stopped" + (pipeline.empty() ? "" : " (\"" + pipeline + "\")");
}

std::string libcameraCrashed(const Facts& f) {
    // The flag makes the sentence point back at earlier lines, so it belongs only on a finding
    // that is shown after others of the same attempt. Absent, it counts as false.
    return "libcamera ended the attempt with signal " + decimal(f, "signal") + " (" +
           text(f, "signalName") + ")" +
           (f.value("afterTheAbove", false) ? ", after what is said above" : "");
}

// 3. What the trial read and what the picture showed.

std::string framesRead(const Facts& f) {
    // Unlike libcameraFrames, this shows the `fps` fact as given, so it need not equal frames
    // divided by seconds.
    return "read " + frames(whole(f, "frames")) + " of " + sizeText(f.at("size")) + " in " +
           format("%.2f s (%.1f fps)", number(f, "seconds"), number(f, "fps")) + " through " +
           text(f, "backend");
}

std::string readFailed(const Facts& f) {
    // With no frame read there is nothing to count and the first read is the one that failed, so
    // this wording leaves out the `read` fact; the one below names the read that ended the run.
    if (whole(f, "frames") == 0) {
        return "no frame came from the camera: the first read failed after " +
               seconds(number(f, "seconds"));
    }
    return "the camera stopped after " + frames(whole(f, "frames")) + ": read " +
           decimal(f, "read") + " failed after " + seconds(number(f, "seconds"));
}

std::string pictureBlack(const Facts& f) {
    // When the facts name the camera's kind, only the measurement is worded here, and
    // pictureOfKind completes the sentence from the same facts. Without a kind the sentence has to
    // ask about the general causes instead.
    if (f.contains("kind")) {
        return kindSentences::pictureOfKind(
            f, format("the picture stayed black: a mean brightness of at most %.1f of 255 over "
                      "the last %lld frames",
                      number(f, "brightness"), whole(f, "frames")));
    }
    return format(
        "the picture stayed black: a mean brightness of at most %.1f of 255 over the last %lld "
        "frames; is the lens covered or a privacy shutter closed, or is the camera turned off by "
        "a key or by the system's privacy settings?",
        number(f, "brightness"), whole(f, "frames"));
}

std::string pictureFlat(const Facts& f) {
    // As in pictureBlack, a known kind replaces the list of guesses. The red, green and blue means
    // are shown only in the general wording below.
    if (f.contains("kind")) {
        return kindSentences::pictureOfKind(
            f, "the picture is one flat " + text(f, "colour") +
                   format(" (varying by at most %.1f of 255)", number(f, "variation")));
    }
    return "the picture is one flat colour, " + text(f, "colour") +
           format(
               " (red %.0f, green %.0f, blue %.0f, varying by at most %.1f of 255): an "
               "infrared or depth camera, a placeholder image, or a format OpenCV decodes "
               "wrongly; try another of the machine's cameras, or ask for another format "
               "(CAP_PROP_FOURCC)",
               number(f, "red"), number(f, "green"), number(f, "blue"), number(f, "variation"));
}

std::string pictureStill(const Facts& f) {
    // The text ends in "; " because both endings below are joined straight onto it; a new ending
    // should start with a clause and no separator.
    const std::string measured = format(
        "the picture never changed: over %lld frames no pixel changed by more than %.0f of 255 "
        "from one frame to the next, where a real sensor's noise changes every frame; ",
        whole(f, "frames"), number(f, "largestChange"));
    // The virtual camera's name settles the cause, so the sentence puts it down to the feeding
    // program. Without the name it can only offer the two usual sources of a still picture.
    if (f.contains("virtualCamera")) {
        return measured + "this is the still picture of the virtual camera \"" +
               text(f, "virtualCamera") +
               "\": the program feeding it writes the same picture (a paused or frozen source)";
    }
    return measured +
           "this is a still image, from a virtual camera or a driver that repeats its last buffer";
}

std::string damagedFrames(const Facts& f) {
    // Damaged frames and decoder complaints are separate counts, and "time" or "times" follows the
    // complaints: 3 damaged frames with 1 complaint still read "complained 1 time".
    return decimal(f, "damaged") + " of the " + frames(whole(f, "frames")) +
           " read arrived damaged: the JPEG decoder complained " + decimal(f, "complaints") +
           (whole(f, "complaints") == 1 ? " time" : " times") + ", once with \"" +
           text(f, "example") +
           "\"; a camera or a USB link that cuts frames short sends such frames, and so does a "
           "program that overwrites a buffer still being read (v4l2loopback keeps 2 by "
           "default)";
}

std::string damagedTogether(const Facts& f) {
    std::string cameras;
    // The indices are joined by " and " alone, so 0 and 2 give "0 and 2", and three cameras give
    // "0 and 2 and 4". All of them are listed because the complaints are counted for the cameras
    // together, not for each.
    for (const Facts& camera : f.at("cameras")) {
        cameras += (cameras.empty() ? "" : " and ") + std::to_string(camera.get<long long>());
    }
    return "while the cameras were read together the JPEG decoder complained " +
           decimal(f, "complaints") + (whole(f, "complaints") == 1 ? " time" : " times") +
           ", once with \"" + text(f, "example") + "\", of the frames of cameras " + cameras +
           ", which send JPEG: a camera or a USB link that cuts frames short sends such frames";
}

// 4. Where the time went.

std::string milliseconds(double value) { return format("%.1f ms", value); }

std::string paceCause(const Facts& f) {
    // The three costs of a frame are worded up front because each branch shows all of them: the
    // one blamed comes first and the other two follow, so the reader can check the verdict.
    const std::string grab = milliseconds(number(f, "grabMs"));
    const std::string retrieve = milliseconds(number(f, "retrieveMs"));
    const std::string show = milliseconds(number(f, "showMs"));
    const std::string cause = text(f, "cause");
    // The cap follows from the wait alone: 1000 / 30 is 33.3 turns of the loop a second at best,
    // and the reading and converting in each turn bring it down towards 30.
    if (cause == "preview") {
        return "showing the preview took the time (imshow and its wait took " + show +
               " a frame, against " + grab + " waiting for the camera and " + retrieve +
               " converting): the preview's 30 ms wait caps the loop near 30 fps whatever the "
               "camera does, and frames queue up behind it; a program that shows no window "
               "keeps the camera's pace";
    }
    if (cause == "conversion") {
        return "converting took the time (retrieve took " + retrieve + " a frame, against " + grab +
               " waiting for the camera and " + show +
               " showing): a large or compressed picture is slow to convert on this CPU; ask "
               "for a smaller size or another format";
    }
    // The ending for a slow camera is also the one for any cause other than "preview" and
    // "conversion".
    return "the loop waited for the camera (" + grab + " a frame in grab, against " + retrieve +
           " converting and " + show +
           " showing): the camera delivered slowly, as in low light, where the exposure "
           "lengthens, or on a USB link shared with another camera";
}

std::string timingPace(const Facts& f) {
    std::string sentence = "the frames came at " + format("%.1f fps", number(f, "fps"));
    // The set rate is the preferred yardstick, with the driver's rate added in parentheses if it
    // is known. A `setFps` of zero or less counts as unknown; the driver's rate then becomes the
    // yardstick, so such a finding must carry a real `driverFps`.
    if (number(f, "setFps") > 0) {
        sentence += ", below the " + rateText(number(f, "setFps")) + " the camera was set to";
        if (number(f, "driverFps") > 0) {
            sentence += format(" (by the driver's timestamps it delivered %.1f fps)",
                               number(f, "driverFps"));
        }
    } else {
        sentence +=
            format(", below the %.1f fps the driver's timestamps show", number(f, "driverFps"));
    }
    return sentence + ": " + paceCause(f);
}

// Why the frames went missing, as far as the loop's times tell.
std::string gapCauseText(const Facts& f) {
    // The period divides the age in two of the endings below, so it has to be above zero whenever
    // an age is given.
    const double period = number(f, "periodMs");
    // A negative age means that the age of the frames is not known. Each ending tests for it and
    // then drops its figure; zero is a real age.
    const double age = number(f, "ageMs");
    const std::string cause = text(f, "cause");
    if (cause == "program") {
        // With a period of 40 ms, 52 ms busy and an age of 120 ms, this says that the program
        // spent 52.0 ms a frame outside grab and that frames were 3.0 periods old.
        return format(
                   "the program fell behind: it spent %.1f ms a frame outside grab, longer than "
                   "the period, so every buffer stood queued",
                   number(f, "busyMs")) +
               (age >= 0 ? format(" (frames %.1f periods old)", age / period) : "") +
               " and the driver had none free for the frames that came meanwhile; read faster "
               "(a smaller size, no preview, the work on a thread of its own)";
    }
    // Here the age is shown in milliseconds, not in periods: the point is that it is small, that
    // the frame was taken as it came.
    if (cause == "camera") {
        return (age >= 0 ? format("the program took each frame as it came (%.0f ms old)", age)
                         : std::string("the program kept up")) +
               format(" and waited in grab for the next (%.1f ms a frame): ", number(f, "grabMs")) +
               "the camera did not make them, as when its exposure outlasts the period, or they "
               "were lost on the way, as on a saturated USB link; the timestamps cannot tell "
               "which";
    }
    // Any other cause ends here, with both figures shown and neither side blamed, since a slow
    // program and a pausing camera leave the same gaps.
    return format(
               "the figures do not tell why: the loop spent %.1f ms a frame outside grab and "
               "%.1f ms waiting in it",
               number(f, "busyMs"), number(f, "grabMs")) +
           (age >= 0 ? format(", and frames were %.1f periods old when taken", age / period) : "") +
           "; a program that falls behind fills the queue until the driver drops frames, and a "
           "camera or link that pauses leaves gaps, and both fit";
}

std::string timingGaps(const Facts& f) {
    // Frames and gaps are counted apart, as one gap can swallow several frames: 5 missing in 2
    // gaps reads "are missing, in 2 gaps", and each count picks its own singular or plural.
    const long long missing = whole(f, "missing");
    return "by the driver's timestamps " + frames(missing) + (missing == 1 ? " is" : " are") +
           " missing, in " + decimal(f, "gaps") + (whole(f, "gaps") == 1 ? " gap" : " gaps") +
           ", the longest " + format("%.0f ms", number(f, "longestMs")) + " after frame " +
           decimal(f, "afterFrame") + " (the camera's period is " +
           format("%.0f ms", number(f, "periodMs")) + "): " + gapCauseText(f);
}

std::string timingAge(const Facts& f) {
    // The typical age is given twice, in milliseconds and in periods: 120 ms at a period of 40 ms
    // is 3.0 periods. `periodMs` is the divisor and has to be above zero.
    return format(
        "frames were %.0f ms old when retrieve handed them over (typically; %.0f ms at worst), "
        "%.1f of the camera's %.0f ms periods: they waited in the back end's queue",
        number(f, "typicalMs"), number(f, "worstMs"),
        number(f, "typicalMs") / number(f, "periodMs"), number(f, "periodMs"));
}

std::string usbLink(const Facts& f) {
    // Megabytes are decimal here, for the link and the need alike, so that the two figures can be
    // compared: 24,576,000 bytes a second shows as 24.6 MB/s, not the 23.4 that 1024 * 1024 would
    // give.
    const double megabytes = 1e6;
    // The parenthesis opened here is closed only after the interval has been added, two steps on.
    // The casts are needed because `%d` takes an int and whole() gives a wider number.
    std::string sentence = format(
        "the camera's USB link carries at most %.1f MB/s of picture (its streaming endpoint: %d "
        "bytes",
        number(f, "bytesPerSecond") / megabytes, static_cast<int>(whole(f, "packetBytes")));
    // The multiplier is named only when there is one: 1024 bytes in 3 packets every 125 µs reads
    // "1024 bytes 3 times every 125 µs", which comes to the 24.6 MB/s above.
    if (whole(f, "packetsPerInterval") > 1) {
        sentence += format(" %d times", static_cast<int>(whole(f, "packetsPerInterval")));
    }
    // Uncompressed YUYV takes two bytes a pixel, so 1280x720 at 30 fps needs 55,296,000 bytes a
    // second, shown as 55.3 MB/s. A link of 24.6 MB/s then carries at most 13.3 fps, the kind of
    // limit `linkFps` holds.
    sentence += format(" every %.0f µs), and ", number(f, "intervalUs")) + sizeText(f.at("size")) +
                " in " + text(f, "fourcc") + " at " + rateText(number(f, "setFps")) +
                format(
                    " needs %.1f MB/s: the frames came as fast as the link carries them "
                    "(%.1f fps, of at most %.1f); ",
                    number(f, "neededBytesPerSecond") / megabytes, number(f, "driverFps"),
                    number(f, "linkFps"));
    // 12 Mbit/s is USB full speed, the one case where a faster port is worth suggesting first; at
    // other speeds the advice is to send less data.
    if (whole(f, "speedMbps") == 12) {
        return sentence +
               "the camera runs at USB 1.1's full speed: plug it into a USB 2.0 port, "
               "or ask for a compressed format such as MJPG, a smaller size or a "
               "lower rate";
    }
    return sentence +
           "ask for a compressed format such as MJPG (CAP_PROP_FOURCC), a smaller size "
           "or a lower rate";
}

// 5. What the camera offers.

// Formats named in one line before the rest of them are counted.
constexpr std::size_t namedPerGroup = 3;

// The parameter hides the helper function format() inside this body, so a formatted number cannot
// be added here without renaming it.
std::string formatName(const Facts& format) {
    const std::string fourcc = text(format, "fourcc");
    const std::string description = text(format, "description");
    // Some formats come with no description or with one that only repeats the code; both show the
    // code alone, so that no "MJPG (MJPG)" appears.
    return description.empty() || description == fourcc ? fourcc
                                                        : fourcc + " (" + description + ")";
}

// Words one group of formats that share a range of sizes. The opening is all that differs between
// the first group's line and the later ones'.
std::string offerGroup(const Facts& f, const char* opening) {
    std::string sentence = opening;
    const Facts& formats = f.at("formats");
    // At most three formats are named and the rest counted: a group of five names the first three
    // and adds " and 2 more formats". The order of the list therefore decides which ones are seen.
    for (std::size_t i = 0; i < formats.size() && i < namedPerGroup; ++i) {
        sentence += (i == 0 ? "" : ", ") + formatName(formats[i]);
    }
    if (formats.size() > namedPerGroup) {
        sentence += " and " + std::to_string(formats.size() - namedPerGroup) + " more formats";
    }
    const std::string smallest = sizeText(f.at("smallest"));
    const std::string largest = sizeText(f.at("largest"));
    // The sizes are compared as they are shown, so a group with a single size gives that size once
    // and not a range from it to itself.
    sentence += ": " + (smallest == largest ? largest : smallest + " to " + largest);
    // A rate of zero means that none is known for the largest size, and the clause is left out.
    if (number(f, "fpsAtLargest") > 0) {
        sentence += ", up to " + rateText(number(f, "fpsAtLargest")) + " at " + largest;
    }
    // The size the trial ran at is mentioned only when it is not the largest, which the line
    // already covers. hasSize guards the access, as a finding may come without `taken`.
    if (hasSize(f, "taken") && sizeText(f["taken"]) != largest) {
        const std::string taken = sizeText(f["taken"]);
        // A positive rate shows what the group offers at the size in use; without one the clause
        // says ", not " and the size, so zero here has to mean that the group lacks that size.
        sentence += number(f, "fpsAtTaken") > 0
                        ? ", " + rateText(number(f, "fpsAtTaken")) + " at " + taken
                        : ", not " + taken;
    }
    return sentence;
}

std::string offersFirst(const Facts& f) { return offerGroup(f, "the camera offers "); }
// Starts with "and " because it carries on the line that offersFirst began; it makes sense only
// after that one.
std::string offersAlso(const Facts& f) { return offerGroup(f, "and "); }
std::string offersMore(const Facts& f) {
    // `formats` is a number in this kind of finding, whereas offerGroup reads a list under the
    // same name, so the two sets of facts cannot be exchanged.
    return "and " + decimal(f, "formats") + " more formats in other sizes";
}

}  // namespace trialSentences
