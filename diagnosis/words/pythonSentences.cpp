// The words of the user's Python: which cv2, how installed, what its camera read gives.
#include "diagnosis/words/pythonSentences.h"

#include "diagnosis/words/sentenceWords.h"

using namespace sentenceWords;

namespace {

// "python3 on the PATH", "the system's Python": how the interpreter was found.
std::string shortName(const Facts& python) {
    // Four values of "how" have words of their own; any other one, and a missing one, which text()
    // gives as "", ends at "the Python you named".
    const std::string how = text(python, "how");
    if (how == "python3" || how == "python") return how + " on the PATH";
    if (how == "system") return "the system's Python";
    if (how == "py") return "py -3";
    return "the Python you named";
}

// The name with its path and version: "python3 on the PATH (/usr/bin/python3, Python 3.11.2)".
std::string fullName(const Facts& python) {
    // The bracket opened here is closed by the last return, so anything added has to come between
    // the two. With "via" the parts read "(pyenv's shim S, which runs P in the current folder,
    // Python 3.11.2)"; without it, "(P, Python 3.11.2)".
    std::string name = shortName(python) + " (";
    if (python.contains("via")) {
        name += "pyenv's shim " + text(python, "via") + ", which runs ";
    }
    name += text(python, "path");
    // pyenv picks the interpreter by the folder it is called from, so the path told after the shim
    // holds for this folder only.
    if (python.contains("via")) name += " in the current folder";
    if (!text(python, "version").empty()) name += ", Python " + text(python, "version");
    return name + ")";
}

// "size" is fetched with at(), which throws when it is missing, so camera() comes here only for a
// read that gave frames. A size of 640 by 480, YUYV and 29.97 give "640x480 in YUYV at 30.0 fps".
std::string readWords(const Facts& read) {
    std::string words = sizeText(read.at("size"));
    if (!text(read, "fourcc").empty()) words += " in " + text(read, "fourcc");
    return words + format(" at %.1f fps", number(read, "fps"));
}

std::string toolWords(const Facts& tool) {
    return text(tool, "backend") + " and " + sizeText(tool.at("size")) +
           format(" at %.1f fps", number(tool, "fps"));
}

}  // namespace

namespace pythonSentences {

std::string cv2(const Facts& f) {
    const Facts& python = f.at("python");
    const std::string installed = text(f, "installed");
    std::string how;
    // "packageVersion" is read for pip alone. A value that matches none of the three, or a missing
    // one, gets the words for an unknown build.
    if (installed == "debian") {
        how = "Debian's package " + text(f, "package");
    } else if (installed == "pip") {
        how = "pip's wheel " + text(f, "package") + " " + text(f, "packageVersion");
    } else if (installed == "conda") {
        how = "conda's " + text(f, "package");
    } else {
        how =
            "no package the tool knows (not Debian's, pip's or conda's): a build of your own, "
            "or a copy";
    }
    std::string backends;
    // The list must be there and hold strings, since at() and get() throw otherwise; an empty one
    // is allowed and becomes "none told" below.
    for (const Facts& backend : f.at("backends")) {
        backends += (backends.empty() ? "" : ", ") + backend.get<std::string>();
    }
    return fullName(python) + " imports cv2 " + text(f, "cv2Version") + " from " +
           text(f, "cv2File") + ", " + how +
           "; its camera back ends: " + (backends.empty() ? std::string("none told") : backends) +
           "; its GUI: " + (text(f, "gui").empty() ? std::string("not told") : text(f, "gui"));
}

std::string noCv2(const Facts& f) {
    const Facts& python = f.at("python");
    // The system's interpreter is sent to apt, the others to pip run through their own path, so
    // that the package lands in the interpreter that lacks it. rfind with 0 tests for a prefix:
    // /usr/bin/python3 with version 3.11.2 gets the hint about a venv, /opt/py/bin/python3 or a
    // version 2.7.18 does not.
    const std::string install =
        f.value("system", false)
            ? "install Debian's with apt install python3-opencv"
            : "install it into that interpreter with " + text(python, "path") +
                  " -m pip install opencv-python" +
                  // A distribution's own Python 3 takes pip's packages only in a venv.
                  (text(python, "path").rfind("/usr/", 0) == 0 &&
                           text(python, "version").rfind("3.", 0) == 0
                       ? " (in a venv of your own, python3 -m venv)"
                       : "");
    return fullName(python) + " cannot import cv2 (" + text(f, "error") +
           "): a script it runs "
           "gets no OpenCV at all; " +
           install;
}

std::string noGui(const Facts& f) {
    return "the cv2 of " + fullName(f.at("python")) +
           " has no GUI (its build information says GUI: NONE, as opencv-python-headless "
           "has): cv2.imshow raises \"The function is not implemented\"; install opencv-python "
           "in its place to show frames";
}

std::string camera(const Facts& f) {
    const std::string device = decimal(f, "device");
    const Facts& read = f.at("read");
    std::string sentence = "in " + shortName(f.at("python")) + ", cv2.VideoCapture(" + device + ")";
    // The order of the cases matters: the back end is named only once the camera has opened, and
    // readWords needs the "size" of a read with frames. A missing "opened" counts as false.
    if (!read.value("opened", false)) {
        sentence += " does not open camera " + device;
        if (!text(read, "error").empty()) sentence += " (" + text(read, "error") + ")";
    } else if (whole(read, "frames") == 0) {
        sentence +=
            " opens camera " + device + " through " + text(read, "backend") + " but reads no frame";
        if (!text(read, "error").empty()) sentence += " (" + text(read, "error") + ")";
    } else {
        sentence += " opens camera " + device + " through " + text(read, "backend") +
                    " and reads " + readWords(read);
    }
    // Without "tool" no comparison is made. With it, a missing "same" counts as false, and
    // toolWords then needs the tool's "size".
    if (f.contains("tool")) {
        sentence += f.value("same", false)
                        ? ", as this tool's OpenCV does"
                        : ", where this tool's OpenCV gets " + toolWords(f.at("tool"));
    }
    // The tool's lines are held to the test of the read above: opened, with at least one frame.
    // When they fail, the error's text is told first; if there is none, "opened" decides between
    // "no frame" and "the camera did not open".
    if (f.contains("lines") && f.contains("toolLines")) {
        const Facts& lines = f.at("lines");
        const bool delivered = lines.value("opened", false) && whole(lines, "frames") > 0;
        sentence +=
            delivered
                ? "; the tool's lines for Python deliver there too, " + readWords(lines) + ": " +
                      text(f, "toolLines")
                : "; the tool's lines for Python fail there (" +
                      (text(lines, "error").empty()
                           ? std::string(lines.value("opened", false) ? "no frame"
                                                                      : "the camera did not open")
                           : text(lines, "error")) +
                      "): " + text(f, "toolLines");
    }
    return sentence;
}

std::string shadowed(const Facts& f) {
    const bool file = text(f, "what") == "cv2.py";
    return std::string("a ") + (file ? "file cv2.py" : "folder cv2") + " in the current folder (" +
           text(f, "folder") +
           ") is what import cv2 gets in a script run from here, in place of OpenCV: rename it "
           "(and delete __pycache__ beside it); the tool only looked, and did not run it";
}

std::string noAnswer(const Facts& f) {
    const std::string name = fullName(f.at("python"));
    // Three reasons have sentences of their own; any other, or none, falls to the last one, about
    // an answer that could not be read.
    const std::string reason = text(f, "reason");
    if (reason == "not-started") return name + " could not be run: " + text(f, "error");
    if (reason == "timed-out") {
        // rateNumber drops the zeros at the end: a limit of 10 reads "10 s", one of 2.5 reads "2.5
        // s".
        return name + " did not answer within " + rateNumber(number(f, "seconds")) +
               " s and was ended; run " + text(f.at("python"), "path") +
               " -c \"import cv2\" yourself to see where it waits";
    }
    if (reason == "flooded") {
        return name + " wrote more than the tool reads, and was ended; run " +
               text(f.at("python"), "path") + " -c \"import cv2\" yourself to see what it writes";
    }
    // The bracket stays open until the return, so that an error, where there is one, lands inside
    // it: "(W; exit status 1: E)".
    std::string sentence = name + " gave no answer the tool can read (" + text(f, "what") +
                           "; exit status " + decimal(f, "exitStatus");
    if (!text(f, "error").empty()) sentence += ": " + text(f, "error");
    return sentence + ")";
}

std::string relativePath(const Facts& f) {
    const std::string path = text(f.at("python"), "path");
    // "tools/bin/python3" is split into the name "python3" and the folder "tools/bin". The path
    // needs a slash: without one, find_last_of gives npos and both parts become the whole path.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string entry = path.substr(0, path.find_last_of('/'));
    return name + " on the PATH is " + path + " first, through the PATH's relative folder \"" +
           entry + "\": a program run here gets the " + name +
           " of the folder it runs from; the tool passed it over without running it, and "
           "asked the next on the PATH (put only absolute folders in the PATH)";
}

std::string storeAlias(const Facts& f) {
    return "python on the PATH (" + text(f.at("python"), "path") +
           ") is the Microsoft Store's alias, which opens the Store instead of running Python: a "
           "script run with python here gets no Python at all; install Python, or turn the alias "
           "off under the system's App execution aliases (the tool did not run it)";
}

}  // namespace pythonSentences
