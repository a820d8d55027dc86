// The user's own Python: which cv2 it imports, how that cv2 was installed, and what
// cv2.VideoCapture(k) gets there beside what this tool's OpenCV got.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

// An interpreter a program would run, and how it was found.
struct PythonCandidate {
    std::string path;  // as found: "/usr/bin/python3", "/home/u/venv/bin/python"
    // "python3", "python" (on the PATH), "system", "asked" (--python), "py" (Windows' launcher),
    // "store-alias" (python on Windows' PATH that only opens the Microsoft Store),
    // "relative-path" (found through a relative folder of the PATH: told, never run)
    std::string how;
    // pyenv's shim that runs `path` in the user's folder; empty when it was found as it is.
    std::string via = {};
};

// One read of a camera in that Python.
struct PythonRead {
    bool opened = false;
    std::string backend;  // what getBackendName() said
    int frames = 0;
    int width = 0;
    int height = 0;
    std::string fourcc;
    double fps = 0;
    double openSeconds = 0;
    std::string error;  // the last line of what Python raised
};

// What the probe answered of one camera: as cv2.VideoCapture(k) opens it, and the tool's
// lines for Python (its back end named, its mode set), where the tool gave some.
struct PythonCamera {
    int device = 0;
    PythonRead byDefault;
    std::optional<PythonRead> lines;
};

// The probe's answer.
struct PythonAnswer {
    std::string executable;
    std::string version;  // "3.11.2"
    std::string prefix;
    bool imported = false;
    std::string error;  // why `import cv2` failed: its last line
    std::string cv2Version;
    std::string cv2File;
    std::vector<std::pair<std::string, std::string>> wheels;  // opencv* dist-info: name, version
    std::vector<std::string> conda;                           // opencv* entries of conda-meta
    std::string debianPackage;                                // the package owning cv2's file
    std::vector<std::string> backends;                        // its camera back ends, in order
    std::string gui;                                          // "QT5", "GTK3", "NONE"; "": not told
    std::vector<PythonCamera> cameras;
};

// How the run of the probe ended.
struct ProbeRun {
    bool started = false;
    std::string notStarted;  // why it could not be run
    bool finished = true;    // false: it outlasted its bound and was ended
    bool flooded = false;    // it wrote more than the tool reads, and was ended
    int exitStatus = 0;
    std::string output;     // standard output, at most the bound
    std::string errorTail;  // the last line it wrote on standard error
    double seconds = 0;
};

// The answer on the last line of `output` that starts with "webcam-check-probe: ", read as one
// JSON document; none, with `why`, when there is none or it does not hold what a probe says.
std::optional<PythonAnswer> parsePythonAnswer(const std::string& output, std::string* why);

// How the cv2 of `answer` was installed, found by looking: "debian" (a package owns its
// file), "pip" (an opencv dist-info beside it), "conda" (conda's own records), or "own" (none
// of these: a build of the user's own, or copied in).
std::string installKind(const PythonAnswer& answer);

// What this tool's OpenCV got for a program that names no back end, and the mode its own lines
// read, to set the Python's beside.
struct ToolRead {
    std::string backend;  // "GSTREAMER"
    int width = 0;
    int height = 0;
    double fps = 0;
    // The tool's Python lines that read the camera as the trial did: the back end named and
    // the mode set; empty when none were given.
    std::string lines;
};

// The paragraph of one Python: which cv2 it imports or why none, how it was installed, its
// camera back ends and GUI, and for each camera what cv2.VideoCapture(k) gets there beside
// `tool` (by device), and whether the tool's lines deliver there.
Findings judgePython(const PythonCandidate& candidate, const ProbeRun& run,
                     const std::vector<std::pair<int, ToolRead>>& tool, double boundSeconds);

// "python.shadowed": a cv2.py or a cv2 folder in `folder`, the current one, which `import cv2`
// in a script run from there gets in place of OpenCV; none when neither is there. Looked for,
// never run.
std::optional<Finding> shadowingCv2(const std::string& folder, bool fileThere, bool folderThere);
