// The words of the frames' age at a program's pace: each read, the remedy named, its lines.
#include "diagnosis/words/freshnessSentences.h"

#include <algorithm>
#include <iterator>

#include "diagnosis/words/programSentences.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

std::string ms(double value) { return format("%.0f ms", value); }

std::string backendWords(const Facts& f) {
    const std::string backend = text(f, "backend");
    return backend == "GSTREAMER" ? "GStreamer" : backend;
}

// How the read was made, after "read ".
std::string wayOf(const Facts& f) {
    const std::string remedy = text(f, "remedy");
    const std::string device = decimal(f, "device");
    if (remedy == "buffer-one") return "through " + backendWords(f) + " with CAP_PROP_BUFFERSIZE 1";
    if (remedy == "grab-ahead") {
        return "through " + backendWords(f) + " grabbing " + decimal(f, "grabs") +
               " times before each retrieve";
    }
    if (remedy == "reader-thread") {
        return "through " + backendWords(f) + " with a reader thread that keeps the newest frame";
    }
    if (remedy == "appsink-drop") {
        return "through a GStreamer pipeline whose appsink keeps only the newest frame (" +
               text(f, "pipeline") + ")";
    }
    if (f.contains("pipeline")) {
        return "as cv::VideoCapture(" + device + ") reads it, through GStreamer (" +
               text(f, "pipeline") + ")";
    }
    return "through " + backendWords(f) + " as the frames come";
}

// What the back end answered to the buffer's size, when it was asked.
std::string bufferAnswer(const Facts& f) {
    if (!f.contains("bufferSizeSet")) {
        return f.contains("buffers") ? "; the driver granted " + decimal(f, "buffers") + " buffers"
                                     : "";
    }
    if (!f.value("bufferSizeSet", false)) {
        return "; set(CAP_PROP_BUFFERSIZE, 1) returned false: " + backendWords(f) +
               " does not take it, and read as it always does";
    }
    std::string answer = "; set(CAP_PROP_BUFFERSIZE, 1) returned true";
    if (f.contains("buffers")) {
        const long long buffers = whole(f, "buffers");
        answer += buffers == 1 ? " and the driver granted 1 buffer"
                               : " but the driver granted " + std::to_string(buffers) +
                                     " buffers, its least";
    }
    return answer;
}

}  // namespace

namespace freshnessSentences {

std::string read(const Facts& f) {
    std::string sentence = "at " + ms(number(f, "workMs")) + " of work a frame, camera " +
                           decimal(f, "device") + " read " + wayOf(f);
    if (!f.value("finished", true)) {
        return sentence +
               " did not end in time: the tool stopped waiting for it, and reads no more";
    }
    if (!f.value("opened", false)) {
        return sentence + " could not be opened" +
               (f.contains("error") ? ": " + text(f, "error") : std::string());
    }
    if (whole(f, "frames") == 0) {
        return sentence + " gave no frame" +
               (f.contains("error") ? ": " + text(f, "error") : std::string());
    }
    const double period = number(f, "periodMs");
    if (number(f, "medianAgeMs") < 0) {
        sentence += format(": the program got %.1f frames a second; ", number(f, "fps")) +
                    "the back end does not tell a frame's own time, so its age cannot be told";
    } else {
        sentence += ": frames " + ms(number(f, "medianAgeMs")) + " old (median; " +
                    ms(number(f, "worstAgeMs")) + " at worst)";
        if (period > 0) {
            sentence += format(", %.1f of the camera's %.0f ms periods",
                               number(f, "medianAgeMs") / period, period);
        }
        sentence += format("; the program got %.1f frames a second", number(f, "fps"));
        if (period > 0) {
            sentence += whole(f, "skipped") == 0
                            ? " and saw every frame the camera made"
                            : " and never saw " + frames(whole(f, "skipped")) + " the camera made";
        }
    }
    return sentence + bufferAnswer(f);
}

std::string best(const Facts& f) {
    return "at " + ms(number(f, "workMs")) + " of work a frame, camera " + decimal(f, "device") +
           "'s freshest frames for the least cost come " + wayOf(f) + ": " +
           ms(number(f, "medianAgeMs")) + " old (median; " + ms(number(f, "worstAgeMs")) +
           " at worst) instead of " + ms(number(f, "asItComesMs")) +
           format(" read as they come, at %.1f frames a second; its lines follow",
                  number(f, "fps"));
}

std::vector<CodeLine> remedyCode(const Facts& f) {
    const bool python = text(f, "language") == "Python";
    const std::string remedy = text(f, "remedy");
    std::vector<CodeLine> lines;
    if (remedy == "appsink-drop" || f.contains("pipeline")) {
        const std::string pipeline = text(f, "pipeline");
        lines.push_back(
            {"open", python ? "camera = cv2.VideoCapture('" + pipeline + "', cv2.CAP_GSTREAMER)"
                            : "cv::VideoCapture camera(\"" + pipeline + "\", cv::CAP_GSTREAMER);"});
        return lines;
    }
    lines.push_back({"open", programSentences::openingCode(f)});
    if (remedy == "buffer-one") {
        lines.push_back({"opened", python ? "camera.set(cv2.CAP_PROP_BUFFERSIZE, 1)"
                                          : "camera.set(cv::CAP_PROP_BUFFERSIZE, 1);"});
    } else if (remedy == "grab-ahead") {
        const std::string grabs = decimal(f, "grabs");
        lines.push_back(
            {"read",
             python ? "[camera.grab() for _ in range(" + grabs + ")]; ok, frame = camera.retrieve()"
                    : "for (int k = 0; k < " + grabs +
                          "; ++k) { camera.grab(); } ok = camera.retrieve(frame);"});
    } else if (remedy == "reader-thread" && python) {
        // The thread ends when told or when the camera ends, and then hands over None; the
        // loop waits for a frame it has not had, the first included.
        lines.push_back({"top", "import threading"});
        lines.push_back(
            {"opened", "newest, came, stop = [None], threading.Event(), threading.Event()"});
        lines.push_back(
            {"opened",
             "reader = threading.Thread(target=lambda: ([(newest.__setitem__(0, "
             "camera.retrieve()[1]), came.set()) for _ in iter(lambda: not stop.is_set() and "
             "camera.grab(), False)], newest.__setitem__(0, None), came.set()), daemon=True); "
             "reader.start()"});
        lines.push_back(
            {"read", "came.wait(); came.clear(); frame = newest[0]; ok = frame is not None"});
        lines.push_back({"release", "stop.set(); reader.join()"});
    } else if (remedy == "reader-thread") {
        for (const char* header : {"condition_variable", "mutex", "thread"}) {
            lines.push_back({"top", std::string("#include <") + header + ">"});
        }
        lines.push_back({"opened",
                         "std::mutex lock; std::condition_variable came; cv::Mat newest; "
                         "bool fresh = false, stop = false, ended = false;"});
        lines.push_back(
            {"opened",
             "std::thread reader([&] { cv::Mat f; while (camera.read(f)) { "
             "std::lock_guard<std::mutex> hold(lock); if (stop) break; cv::swap(f, newest); "
             "fresh = true; came.notify_one(); } std::lock_guard<std::mutex> hold(lock); "
             "ended = true; came.notify_one(); });"});
        lines.push_back({"read",
                         "{ std::unique_lock<std::mutex> hold(lock); came.wait(hold, [&] { return "
                         "fresh || ended; }); ok = fresh; if (fresh) newest.copyTo(frame); "
                         "fresh = false; }"});
        lines.push_back(
            {"release", "{ std::lock_guard<std::mutex> hold(lock); stop = true; } reader.join();"});
    }
    // In the order they come in a program.
    const auto rank = [](const CodeLine& line) {
        const char* const order[] = {"top", "open", "opened", "read", "release"};
        return std::find(std::begin(order), std::end(order), line.place) - std::begin(order);
    };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const CodeLine& a, const CodeLine& b) { return rank(a) < rank(b); });
    return lines;
}

std::string code(const Facts& f) {
    const bool python = text(f, "language") == "Python";
    const std::string place = text(f, "place");
    std::string where = "in place of each read";
    if (place == "top") where = "at the top of the file";
    if (place == "open") where = "to open camera " + decimal(f, "device");
    if (place == "opened") where = "once the camera is open";
    if (place == "release") where = "before camera.release()";
    return text(f, "code") + (python ? "  # " : "  // ") + text(f, "language") + ", " + where;
}

std::string none(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string reason = text(f, "reason");
    const std::string work = ms(number(f, "workMs")) + " of work a frame";
    if (reason == "no-ages") {
        return "no remedy for old frames is named for " + camera +
               ": the back end does not tell a frame's own time, so no way of reading could be "
               "shown to give fresher frames";
    }
    if (reason == "fresh-already") {
        return camera + "'s frames are fresh at " + work + " already through " + backendWords(f) +
               " (" + ms(number(f, "asItComesMs")) +
               format(" old, within 1.5 of its %.0f ms periods): nothing to cure",
                      number(f, "periodMs"));
    }
    return "no remedy made " + camera + "'s frames clearly fresher at " + work +
           " than reading them as they come through " + backendWords(f) + " (" +
           ms(number(f, "asItComesMs")) +
           " old) without costing the program frames: reading and converting do not keep up "
           "with the camera, so none is named; a smaller size or a lower rate "
           "(CAP_PROP_FRAME_WIDTH, CAP_PROP_FPS) makes each read cheaper";
}

std::string bufferOne(const Facts& f) {
    const std::string camera = "camera " + decimal(f, "device");
    const std::string pace = ms(number(f, "workMs"));
    if (!f.value("bufferSizeSet", false)) {
        return "set(CAP_PROP_BUFFERSIZE, 1) returned false for " + camera + " through " +
               backendWords(f) +
               ": it does not take the buffer's size, so that is no cure here; "
               "webcam-check --device " +
               decimal(f, "device") + " --work TIME tries the other ways at your program's pace";
    }
    std::string granted;
    if (f.contains("buffers")) {
        const long long buffers = whole(f, "buffers");
        granted = buffers == 1 ? " (the driver granted 1 buffer)"
                               : " (the driver granted " + std::to_string(buffers) +
                                     " buffers for the 1 asked)";
    }
    const std::string figures = "with CAP_PROP_BUFFERSIZE 1" + granted +
                                ", frames read at the "
                                "trial's pace (" +
                                pace + " a frame besides the read) were " +
                                ms(number(f, "medianAgeMs")) + " old (median; " +
                                ms(number(f, "worstAgeMs")) + " at worst) instead of " +
                                ms(number(f, "trialAgeMs"));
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
    const std::string why =
        !f.value("opened", false)
            ? camera + " could not be opened"
            : camera + " gave the trial " + frames(whole(f, "framesRead")) + " of 60";
    return why + ", so it was not read at a program's pace (--work " +
           format("%.0fms", number(f, "workMs")) + "): make it deliver first";
}

}  // namespace freshnessSentences
