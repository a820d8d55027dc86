// Runs the probe in each Python and tells what it answered.
#include "capture/python/userPythons.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "capture/modeRead.h"
#include "capture/python/probeText.h"
#include "capture/python/pythonRun.h"
#include "diagnosis/waiting.h"

namespace {

// The probe's argument: the cameras to read and how the tool's lines ask for their mode.
std::string probeArgument(const std::vector<PythonCameraAsk>& cameras) {
    Facts asked = Facts::object();
    asked["cameras"] = Facts::array();
    for (const PythonCameraAsk& camera : cameras) {
        asked["cameras"].push_back({{"device", camera.device},
                                    {"api", camera.backend},
                                    {"mode",
                                     {{"width", camera.mode.size.width},
                                      {"height", camera.mode.size.height},
                                      {"fps", camera.mode.fps},
                                      {"fourcc", camera.mode.fourcc},
                                      {"setFourcc", camera.mode.setFourcc}}}});
    }
    // The same names, in the same order, go into the code the tool gives for a mode, so the probe
    // asks for the mode as that code does.
    asked["order"] = modePropertyNames();
    return asked.dump();
}

// The Store's alias would open the Store, and a program of a relative PATH folder is whatever
// lies in the folder a program runs from: both are told, not run.
bool notRun(const PythonCandidate& python) {
    return python.how == "store-alias" || python.how == "relative-path";
}

}  // namespace

// The environment and the PATH are looked at when `find` is called, but the current folder is read
// once, here.
PythonWorld realPythonWorld() {
    PythonWorld world;
    world.find = [] {
        // WEBCAM_CHECK_PYTHONS names the interpreters to ask in place of those found, with
        // colons between them; set and empty, none is asked.
        const char* named = std::getenv("WEBCAM_CHECK_PYTHONS");
        // Unset and empty differ: an empty value passes this line, skips the loop and gives an
        // empty list.
        if (named == nullptr) return findPythons();
        std::vector<PythonCandidate> pythons;
        const std::string list = named;
        std::size_t from = 0;
        while (from < list.size()) {
            // `find` gives npos after the last colon; `min` turns that into the list's end, so the
            // last name is taken whole and the loop stops. In "/a/python::/b/python" the colons
            // are at 9 and 10: the second pass has `colon == from`, adds nothing, and the third
            // starts at 11.
            const std::size_t colon = std::min(list.find(':', from), list.size());
            if (colon > from) pythons.push_back({list.substr(from, colon - from), "asked"});
            from = colon + 1;
        }
        return pythons;
    };
    world.run = [](const std::string& interpreter, const std::string& code,
                   const std::vector<std::string>& arguments) {
        return runPython(
            interpreter, code, arguments,
            std::chrono::milliseconds(static_cast<long long>(pythonBoundSeconds * 1000)),
            pythonMostBytes);
    };
    // With an error code nothing is thrown: on failure the folder stays empty, and askPythons then
    // skips its look for a cv2 there.
    std::error_code error;
    world.folder = std::filesystem::current_path(error).string();
    world.isFile = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::is_regular_file(path, ignored);
    };
    world.isFolder = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::is_directory(path, ignored);
    };
    return world;
}

// Tells in a fixed order: a shadowing cv2, the longest wait, then what each Python gave. The same
// findings are returned in that order. `run` must be set if a Python is to be run; `find`,
// `isFile` and `isFolder` may be left empty.
Findings askPythons(const std::vector<PythonCameraAsk>& cameras, const std::string& asked,
                    const PythonWorld& world, const Tell& tell) {
    std::vector<PythonCandidate> pythons =
        world.find ? world.find() : std::vector<PythonCandidate>{};
    if (!asked.empty()) pythons.push_back({asked, "asked"});
    Findings told;
    const auto say = [&](Finding finding) {
        // The copy is kept first, as the move on the next line leaves `finding` spent.
        told.push_back(finding);
        tell(std::move(finding));
    };
    // This also guards `cameras.front()` below.
    if (pythons.empty() || cameras.empty()) return told;
    if (!world.folder.empty()) {
        const std::string folder = world.folder;
        if (std::optional<Finding> shadow =
                shadowingCv2(folder, world.isFile && world.isFile(folder + "/cv2.py"),
                             world.isFolder && world.isFolder(folder + "/cv2"))) {
            say(*shadow);
        }
    }
    const auto asking = static_cast<std::size_t>(
        std::count_if(pythons.begin(), pythons.end(),
                      [](const PythonCandidate& python) { return !notRun(python); }));
    if (asking > 0) {
        // The Pythons run one after another, so their bounds add up: two to run and one only told
        // make 2 * 40 = 80 seconds.
        Finding waiting = waitingFor("python", cameras.front().device,
                                     pythonBoundSeconds * static_cast<double>(asking));
        waiting.facts["pythons"] = asking;
        say(waiting);
    }
    std::vector<std::pair<int, ToolRead>> tool;
    for (const PythonCameraAsk& camera : cameras) tool.emplace_back(camera.device, camera.tool);
    const std::string argument = probeArgument(cameras);
    // Each interpreter is started at most once, for all cameras together. One that is not run
    // still reaches judgePython, with a default ProbeRun.
    for (const PythonCandidate& python : pythons) {
        const ProbeRun run =
            notRun(python) ? ProbeRun{} : world.run(python.path, pythonProbeText(), {argument});
        for (Finding& finding : judgePython(python, run, tool, pythonBoundSeconds)) {
            say(std::move(finding));
        }
    }
    return told;
}
