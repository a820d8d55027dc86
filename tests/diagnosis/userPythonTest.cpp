// The probe's answer from a user's Python, read and judged, and its words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/userPython.h"
#include "diagnosis/words/sentences.h"

namespace {

// The pieces join into one line of JSON with no line break inside, so that answered() can put the
// whole answer behind a single marker. Camera 0 is read twice, by "default" and by "lines", at
// 3840x2160 and 2.3 fps against 640x480 and 25.1 fps; the camera's sentence has to tell both.
const std::string debianAnswer =
    R"({"executable": "/usr/bin/python3", "version": "3.11.2", "prefix": "/usr", "imported": true,)"
    R"( "cv2": {"version": "4.6.0", "file": "/usr/lib/python3/dist-packages/cv2.cpython-311-x86_64-linux-gnu.so",)"
    R"( "wheels": [], "conda": [], "debianPackage": "python3-opencv",)"
    R"( "cameraBackends": ["GSTREAMER", "V4L2"], "gui": "QT5"},)"
    R"( "cameras": [{"device": 0, "default": {"opened": true, "backend": "GSTREAMER", "frames": 5,)"
    R"( "width": 3840, "height": 2160, "fourcc": "", "fps": 2.3},)"
    R"( "lines": {"opened": true, "backend": "V4L2", "frames": 26, "width": 640, "height": 480,)"
    R"( "fourcc": "YUYV", "fps": 25.1}}]})";

// With gui "NONE" this answer brings a third finding, python.no-gui, between python.cv2 and
// python.camera. Its camera has no "lines" read, so the sentence only sets the default read
// against the tool's own.
const std::string headlessWheel =
    R"({"executable": "/home/u/venv/bin/python", "version": "3.11.2", "prefix": "/home/u/venv", "imported": true,)"
    R"( "cv2": {"version": "4.10.0", "file": "/home/u/venv/lib/python3.11/site-packages/cv2/__init__.py",)"
    R"( "wheels": [{"name": "opencv-python-headless", "version": "4.10.0.84"}], "conda": [], "debianPackage": "",)"
    R"( "cameraBackends": ["V4L2"], "gui": "NONE"},)"
    R"( "cameras": [{"device": 0, "default": {"opened": true, "backend": "V4L2", "frames": 26, "width": 640,)"
    R"( "height": 480, "fourcc": "YUYV", "fps": 25.0}}]})";

// An answer without "cv2" or "cameras": a failed import must be judged from "imported" and "error"
// alone, and gives one finding.
const std::string noCv2 =
    R"({"executable": "/root/.pyenv/versions/3.11.7/bin/python3", "version": "3.11.7", "prefix": "/root/.pyenv/versions/3.11.7",)"
    R"( "imported": false, "error": "ModuleNotFoundError: No module named 'cv2'"})";

// Here the import fails for another reason than a missing module. The finding's id is the same as
// for noCv2, and the difference reaches the user through the error text, which the sentence
// quotes.
const std::string numpyMismatch =
    R"({"executable": "/usr/bin/python3", "version": "3.11.2", "prefix": "/usr", "imported": false,)"
    R"( "error": "ImportError: numpy.core.multiarray failed to import"})";

// A run that went well: the fields not set here keep ProbeRun's defaults. The newline ahead of the
// marker makes it start a line whatever `before` ends with, since a marker further along a line is
// not taken.
ProbeRun answered(const std::string& answer, const std::string& before = "") {
    ProbeRun run;
    run.started = true;
    run.output = before + "\nwebcam-check-probe: " + answer + "\n";
    return run;
}

// The second field says how the interpreter was found, and the sentences name it by that: "system"
// becomes "the system's Python", "python3" becomes "python3 on the PATH", and "asked" becomes "the
// Python you named".
const PythonCandidate system{"/usr/bin/python3", "system"};
const PythonCandidate onPath{"/root/.pyenv/shims/python3", "python3"};
const PythonCandidate venv{"/home/u/venv/bin/python", "asked"};
// The tool's own read of camera 0, which the probe's is compared with. Its 2.4 fps against
// debianAnswer's 2.3 through the same back end and size is told as agreement; headlessWheel's V4L2
// at 640x480 is told as a difference.
const ToolRead gstreamer{
    "GSTREAMER", 3840, 2160, 2.4,
    "camera = cv2.VideoCapture(0, cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_FPS, 25)"};

// Order and repeats are kept, so comparing with a list of ids also checks how many findings there
// are and which comes first.
std::vector<std::string> idsOf(const Findings& findings) {
    std::vector<std::string> ids;
    for (const Finding& finding : findings) ids.push_back(finding.id);
    return ids;
}

TEST(UserPython, TheProbesAnswerIsReadAndJudged) {
    // The answer itself is whole and readable; only the flag differs from DebiansBuild. The flood
    // must therefore win over an answer that could be parsed.
    ProbeRun flood = answered(debianAnswer);
    flood.flooded = true;
    ProbeRun hang;
    hang.started = true;
    hang.finished = false;
    // The JSON breaks off inside a key, as when the interpreter dies while writing. The marker is
    // the very first text of the output, which counts as the start of a line, so the reason is the
    // unreadable answer.
    ProbeRun crashed;
    crashed.started = true;
    crashed.exitStatus = 1;
    crashed.output = "webcam-check-probe: {\"executable\": \"/usr/bin/python3\", \"vers";
    crashed.errorTail = "MemoryError";
    ProbeRun notStarted;
    notStarted.notStarted = "Permission denied";
    // Valid JSON, but no marker before it: output counts as the answer only when marked, and this
    // gives the same reason as broken JSON.
    ProbeRun unmarked;
    unmarked.started = true;
    unmarked.output = "{\"imported\": true}\n";
    const struct {
        const char* name;
        PythonCandidate python;
        ProbeRun run;
        std::vector<std::string> ids;
        std::string installed;  // of python.cv2, or the reason of python.no-answer
    } cases[] = {
        {"DebiansBuild",
         system,
         answered(debianAnswer, "GStreamer warning\n"),
         {"python.cv2", "python.camera"},
         "debian"},
        {"AHeadlessWheel",
         venv,
         answered(headlessWheel),
         {"python.cv2", "python.no-gui", "python.camera"},
         "pip"},
        {"NoCv2", onPath, answered(noCv2), {"python.no-cv2"}, ""},
        {"ANumpyMismatch", system, answered(numpyMismatch), {"python.no-cv2"}, ""},
        {"AFlood", system, flood, {"python.no-answer"}, "flooded"},
        {"AHang", system, hang, {"python.no-answer"}, "timed-out"},
        {"BadJson", system, crashed, {"python.no-answer"}, "bad-answer"},
        {"NoMarker", system, unmarked, {"python.no-answer"}, "bad-answer"},
        {"NotStarted", system, notStarted, {"python.no-answer"}, "not-started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tool's reads are keyed by camera number, here camera 0, and 40 is the limit in
        // seconds that the sentence about a hang repeats.
        const Findings findings = judgePython(c.python, c.run, {{0, gstreamer}}, 40);
        EXPECT_EQ(idsOf(findings), c.ids);
        const Finding& first = findings.front();
        // The last column is checked according to the first finding's id. Rows that give
        // python.no-cv2 match neither branch, so their empty text is not compared with anything.
        if (first.id == "python.cv2") {
            EXPECT_EQ(first.facts["installed"], c.installed);
        }
        if (first.id == "python.no-answer") {
            EXPECT_EQ(first.facts["reason"], c.installed);
        }
        // A finding whose id or facts have no words would reach the user as an empty line, so each
        // one made above must give a sentence.
        for (const Finding& finding : findings) EXPECT_FALSE(sentenceOf(finding).empty());
    }
}

TEST(UserPython, OnlyTheLastMarkerAtTheStartOfALineCounts) {
    std::string why;
    // A library that printed the marker inside a line of its own changes nothing.
    const std::optional<PythonAnswer> answer = parsePythonAnswer(
        "noise webcam-check-probe: {\"imported\": false}\nwebcam-check-probe: " + debianAnswer +
            "\n",
        &why);
    // Stops the test here if nothing was parsed, since the next lines dereference the answer, and
    // shows the parser's reason.
    ASSERT_TRUE(answer.has_value()) << why;
    EXPECT_TRUE(answer->imported);
    EXPECT_EQ(answer->backends, (std::vector<std::string>{"GSTREAMER", "V4L2"}));
    EXPECT_FALSE(parsePythonAnswer("say webcam-check-probe: {\"imported\": true}", &why));
    EXPECT_EQ(why, "it wrote no line that starts with \"webcam-check-probe: \"");
    // An array is valid JSON, yet the probe's answer has to be an object, so it is refused with
    // the same words as text that does not parse.
    EXPECT_FALSE(parsePythonAnswer("webcam-check-probe: [1, 2]", &why));
    EXPECT_EQ(why, "an answer that is not JSON");
}

TEST(UserPython, HowItWasInstalledIsFoundByLooking) {
    // Each step adds a trace and leaves the earlier ones in place, so the checks prove precedence
    // too: Debian's package wins over a pip wheel, a wheel over a conda package, and "own" is what
    // remains when no trace is found.
    PythonAnswer answer;
    EXPECT_EQ(installKind(answer), "own");
    answer.conda = {"py-opencv-4.9.0-py311h1"};
    EXPECT_EQ(installKind(answer), "conda");
    answer.wheels = {{"opencv-contrib-python", "4.9.0.80"}};
    EXPECT_EQ(installKind(answer), "pip");
    answer.debianPackage = "python3-opencv";
    EXPECT_EQ(installKind(answer), "debian");
}

TEST(UserPython, EachPythonIsToldWithWhatToDo) {
    // Takes the path a real answer takes, from run to findings to sentences, in the findings'
    // order, with the tool's read standing for camera 0.
    const auto sentences = [](const PythonCandidate& python, const ProbeRun& run,
                              const ToolRead& tool) {
        std::vector<std::string> told;
        for (const Finding& finding : judgePython(python, run, {{0, tool}}, 40)) {
            told.push_back(sentenceOf(finding));
        }
        return told;
    };
    EXPECT_EQ(
        sentences(system, answered(debianAnswer), gstreamer),
        (std::vector<std::string>{
            "the system's Python (/usr/bin/python3, Python 3.11.2) imports cv2 4.6.0 from "
            "/usr/lib/python3/dist-packages/cv2.cpython-311-x86_64-linux-gnu.so, Debian's "
            "package python3-opencv; its camera back ends: GSTREAMER, V4L2; its GUI: QT5",
            "in the system's Python, cv2.VideoCapture(0) opens camera 0 through GSTREAMER and "
            "reads 3840x2160 at 2.3 fps, as this tool's OpenCV does; the tool's lines for "
            "Python deliver there too, 640x480 in YUYV at 25.1 fps: camera = "
            "cv2.VideoCapture(0, cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_FPS, 25)"}));
    EXPECT_EQ(sentences(venv, answered(headlessWheel), gstreamer),
              (std::vector<std::string>{
                  "the Python you named (/home/u/venv/bin/python, Python 3.11.2) imports cv2 "
                  "4.10.0 from /home/u/venv/lib/python3.11/site-packages/cv2/__init__.py, pip's "
                  "wheel opencv-python-headless 4.10.0.84; its camera back ends: V4L2; its GUI: "
                  "NONE",
                  "the cv2 of the Python you named (/home/u/venv/bin/python, Python 3.11.2) has "
                  "no GUI (its build information says GUI: NONE, as opencv-python-headless has): "
                  "cv2.imshow raises \"The function is not implemented\"; install opencv-python "
                  "in its place to show frames",
                  "in the Python you named, cv2.VideoCapture(0) opens camera 0 through V4L2 and "
                  "reads 640x480 in YUYV at 25.0 fps, where this tool's OpenCV gets GSTREAMER and "
                  "3840x2160 at 2.4 fps"}));
    EXPECT_EQ(sentences(onPath, answered(noCv2), gstreamer).front(),
              "python3 on the PATH (/root/.pyenv/shims/python3, Python 3.11.7) cannot import cv2 "
              "(ModuleNotFoundError: No module named 'cv2'): a script it runs gets no OpenCV at "
              "all; install it into that interpreter with /root/.pyenv/shims/python3 -m pip "
              "install opencv-python");
    // A distribution's Python 3 takes pip's packages in a venv only; a pyenv shim's is pyenv's
    // own, told as the interpreter it runs in the current folder.
    PythonCandidate distribution = onPath;
    // Only the candidate's path changes; the answer still names an interpreter under .pyenv. The
    // advice about a venv must therefore follow from the candidate's path, not from the answer's
    // "executable".
    distribution.path = "/usr/local/bin/python3";
    EXPECT_NE(sentences(distribution, answered(noCv2), gstreamer)
                  .front()
                  .find("opencv-python (in a venv of your own, python3 -m venv)"),
              std::string::npos);
    PythonCandidate shim = onPath;
    // The path says 3.9.18 while the answer says 3.11.7: the sentence takes the path from the
    // candidate and the version from the answer, and `via` adds the shim.
    shim.path = "/root/.pyenv/versions/3.9.18/bin/python3";
    shim.via = "/root/.pyenv/shims/python3";
    // 158 is the length of the expected opening, up to and including "cannot"; if those words or
    // paths change, the number has to change with them.
    EXPECT_EQ(sentences(shim, answered(noCv2), gstreamer).front().substr(0, 158),
              "python3 on the PATH (pyenv's shim /root/.pyenv/shims/python3, which runs "
              "/root/.pyenv/versions/3.9.18/bin/python3 in the current folder, Python 3.11.7) "
              "cannot");
    // One found through a relative folder of the PATH is told, never run.
    const Findings relative = judgePython({"./python3", "relative-path"}, ProbeRun{}, {}, 40);
    // The run is a default one and no camera is given, so the finding can come only from how the
    // candidate was found.
    ASSERT_EQ(relative.size(), 1u);
    EXPECT_EQ(sentenceOf(relative[0]),
              "python3 on the PATH is ./python3 first, through the PATH's relative folder \".\": "
              "a program run here gets the python3 of the folder it runs from; the tool passed it "
              "over without running it, and asked the next on the PATH (put only absolute "
              "folders in the PATH)");
    EXPECT_EQ(sentences(system, answered(numpyMismatch), gstreamer).front(),
              "the system's Python (/usr/bin/python3, Python 3.11.2) cannot import cv2 "
              "(ImportError: numpy.core.multiarray failed to import): a script it runs gets no "
              "OpenCV at all; install Debian's with apt install python3-opencv");
    // Without an answer there is no version to tell, so the sentence names the interpreter by its
    // path alone.
    ProbeRun hang;
    hang.started = true;
    hang.finished = false;
    EXPECT_EQ(sentences(system, hang, gstreamer).front(),
              "the system's Python (/usr/bin/python3) did not answer within 40 s and was ended; "
              "run /usr/bin/python3 -c \"import cv2\" yourself to see where it waits");
}

TEST(UserPython, TheStoresAliasIsToldNotRun) {
    // The run carries a complete, good answer on purpose: the alias must decide alone, with no
    // python.cv2 finding made from that output.
    const Findings findings = judgePython(
        {"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps\\python.exe", "store-alias"},
        answered(debianAnswer), {}, 40);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].id, "python.store-alias");
    EXPECT_EQ(
        sentenceOf(findings[0]),
        "python on the PATH (C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps\\python.exe) "
        "is the Microsoft Store's alias, which opens the Store instead of running Python: a "
        "script run with python here gets no Python at all; install Python, or turn the "
        "alias off under the system's App execution aliases (the tool did not run it)");
}

TEST(UserPython, ACv2InTheCurrentFolderIsToldNeverRun) {
    // The two flags stand for a file cv2.py and a folder cv2/ in the current folder; with neither
    // there is nothing to tell.
    EXPECT_FALSE(shadowingCv2("/home/u/project", false, false).has_value());
    const std::optional<Finding> file = shadowingCv2("/home/u/project", true, false);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(sentenceOf(*file),
              "a file cv2.py in the current folder (/home/u/project) is what import cv2 gets in a "
              "script run from here, in place of OpenCV: rename it (and delete __pycache__ beside "
              "it); the tool only looked, and did not run it");
    // The folder alone shadows OpenCV too, and the fact "what" names it with its slash, to tell it
    // from the file.
    EXPECT_EQ(shadowingCv2("/p", false, true)->facts["what"], "cv2/");
}

}  // namespace
