// Makes the program lines a finding gives: the opening of a camera in a mode, a remedy's lines.
#include "diagnosis/programLines.h"

#include <algorithm>
#include <iterator>

#include "devices/cameraKind.h"
#include "diagnosis/remedies.h"
#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// A four-character code inside quotes of `quote`, with that quote and backslashes escaped.
std::string quoted(const std::string& code, char quote) {
    // Escaping each character before it goes in keeps a quote or backslash in the code from ending
    // the literal early: a lone ' quoted with ' comes out as '\''.
    std::string inside;
    for (char c : code) {
        if (c == quote || c == '\\') inside += '\\';
        inside += c;
    }
    return quote + inside + quote;
}

}  // namespace

Facts programLines(const std::string& language, const std::string& lines) {
    return {{"language", language}, {"lines", lines}};
}

std::string linesIn(const Facts& facts, const std::string& language) {
    // The key must be known to exist before it is read, since nlohmann's operator[] on a const
    // object may not be asked for an absent one.
    if (!facts.is_object() || !facts.contains("code") || !facts["code"].is_array()) return "";
    for (const Facts& lines : facts["code"]) {
        if (lines.is_object() && text(lines, "language") == language) return text(lines, "lines");
    }
    return "";
}

std::string openingLines(const Facts& f) {
    const bool python = text(f, "language") == "Python";
    const std::string device = decimal(f, "device");
    const std::string ns = python ? "cv2." : "cv::";
    std::string code = python ? "camera = cv2.VideoCapture(" + device + ", cv2.CAP_"
                              : "cv::VideoCapture camera(" + device + ", cv::CAP_";
    // Both languages get the semicolon here so that camera.set calls can follow on the same line;
    // Python's last one is popped before either return.
    code += text(f, "backend") + ");";
    if (!f.contains("mode") || !f.at("mode").is_object() || !f.contains("order")) {
        if (python) code.pop_back();
        return code;
    }
    const Facts& mode = f.at("mode");
    // The sets are written in the sequence "order" gives. A name with no branch below, or FOURCC
    // where "setFourcc" is false or absent, leaves `value` empty and adds nothing.
    for (const Facts& property : f.at("order")) {
        const std::string name = property.get<std::string>();
        std::string value;
        if (name == "FOURCC" && mode.value("setFourcc", false)) {
            const std::string fourcc = paddedFourcc(text(mode, "fourcc"));
            if (python) {
                // Python's * spreads the string into four arguments, while C++ needs them one by
                // one: MJPG becomes 'M', 'J', 'P', 'G'.
                value = "cv2.VideoWriter_fourcc(*" + quoted(fourcc, '\'') + ")";
            } else {
                for (char c : fourcc) {
                    value += (value.empty() ? "" : ", ") + quoted(std::string(1, c), '\'');
                }
                value = "cv::VideoWriter::fourcc(" + value + ")";
            }
        } else if (name == "FRAME_WIDTH") {
            value = decimal(mode.at("size"), "width");
        } else if (name == "FRAME_HEIGHT") {
            value = decimal(mode.at("size"), "height");
        } else if (name == "FPS" && number(mode, "fps") > 0) {
            value = rateNumber(number(mode, "fps"));
        }
        if (!value.empty()) code += " camera.set(" + ns + "CAP_PROP_" + name + ", " + value + ");";
    }
    if (python) code.pop_back();  // Python ends its last line without a semicolon
    return code;
}

std::vector<RemedyLine> remedyLines(const Facts& f) {
    const bool python = text(f, "language") == "Python";
    const std::string remedy = text(f, "remedy");
    std::vector<RemedyLine> lines;
    if (remedy == remedies::appsinkDrop || f.contains("pipeline")) {
        // The pipeline takes the place of device and back end, so this is the only line given, and
        // "mode" and "order" are not looked at.
        const std::string pipeline = text(f, "pipeline");
        lines.push_back(
            {"open", python ? "camera = cv2.VideoCapture('" + pipeline + "', cv2.CAP_GSTREAMER)"
                            : "cv::VideoCapture camera(\"" + pipeline + "\", cv::CAP_GSTREAMER);"});
        return lines;
    }
    lines.push_back({"open", openingLines(f)});
    if (remedy == remedies::bufferOne) {
        lines.push_back({"opened", python ? "camera.set(cv2.CAP_PROP_BUFFERSIZE, 1)"
                                          : "camera.set(cv::CAP_PROP_BUFFERSIZE, 1);"});
    } else if (remedy == remedies::grabAhead) {
        // Grabbing is repeated but only the last frame is retrieved: with a queue of 4 and "grabs"
        // 5, four old frames are dropped and the fifth is handed over.
        const std::string grabs = decimal(f, "grabs");
        lines.push_back(
            {"read",
             python ? "[camera.grab() for _ in range(" + grabs + ")]; ok, frame = camera.retrieve()"
                    : "for (int k = 0; k < " + grabs +
                          "; ++k) { camera.grab(); } ok = camera.retrieve(frame);"});
    } else if (remedy == remedies::readerThread && python) {
        // The thread ends when told or when the camera ends, and then hands over None; the
        // loop waits for a frame it has not had, the first included.
        lines.push_back({"top", "import threading"});
        // `newest` is a list of one because the lambda cannot assign to an outer variable but can
        // set an element.
        lines.push_back(
            {"opened", "newest, came, stop = [None], threading.Event(), threading.Event()"});
        // iter(..., False) calls its lambda until it gives False, which happens when `stop` is set
        // or grab() fails. The None and the last came.set() then wake a loop still waiting.
        lines.push_back(
            {"opened",
             "reader = threading.Thread(target=lambda: ([(newest.__setitem__(0, "
             "camera.retrieve()[1]), came.set()) for _ in iter(lambda: not stop.is_set() and "
             "camera.grab(), False)], newest.__setitem__(0, None), came.set()), daemon=True); "
             "reader.start()"});
        // `came` is cleared before `newest` is read. The other way round, a None stored between
        // the two steps would lose its signal and the next wait would never end.
        lines.push_back(
            {"read", "came.wait(); came.clear(); frame = newest[0]; ok = frame is not None"});
        lines.push_back({"release", "stop.set(); reader.join()"});
    } else if (remedy == remedies::readerThread) {
        for (const char* header : {"condition_variable", "mutex", "thread"}) {
            lines.push_back({"top", std::string("#include <") + header + ">"});
        }
        lines.push_back({"opened",
                         "std::mutex lock; std::condition_variable came; cv::Mat newest; "
                         "bool fresh = false, stop = false, ended = false;"});
        // camera.read(f) runs outside the lock, so the loop is not held up while the camera waits
        // for a frame. The swap exchanges buffers without copying pixels.
        lines.push_back(
            {"opened",
             "std::thread reader([&] { cv::Mat f; while (camera.read(f)) { "
             "std::lock_guard<std::mutex> hold(lock); if (stop) break; cv::swap(f, newest); "
             "fresh = true; came.notify_one(); } std::lock_guard<std::mutex> hold(lock); "
             "ended = true; came.notify_one(); });"});
        // The copy is needed because the swap gives the buffer of `newest` back to the reader,
        // which writes over it. A frame still fresh when the camera ends is delivered first; after
        // it, ok is false.
        lines.push_back({"read",
                         "{ std::unique_lock<std::mutex> hold(lock); came.wait(hold, [&] { return "
                         "fresh || ended; }); ok = fresh; if (fresh) newest.copyTo(frame); "
                         "fresh = false; }"});
        // The inner braces drop the lock before join(): held any longer, it would block the
        // reader, which needs it to see `stop` and to finish.
        lines.push_back(
            {"release", "{ std::lock_guard<std::mutex> hold(lock); stop = true; } reader.join();"});
    }
    // In the order they come in a program.
    const auto rank = [](const RemedyLine& line) {
        // A place's rank is its index here, so "top" (0) moves ahead of "open" (1) though it was
        // added later; an unlisted place would rank last.
        const char* const order[] = {"top", "open", "opened", "read", "release"};
        return std::find(std::begin(order), std::end(order), line.place) - std::begin(order);
    };
    // The sort has to be stable: the two "opened" lines of a reader thread share a rank, and the
    // variables must stay ahead of the thread that uses them.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const RemedyLine& a, const RemedyLine& b) { return rank(a) < rank(b); });
    return lines;
}
