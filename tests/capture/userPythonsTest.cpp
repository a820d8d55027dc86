// The Pythons asked after the trial: on a fake world, whom it asks and what it says first; on
// this machine, the probe run for real from an empty folder, bounded in time and output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/python/probeText.h"
#include "capture/python/pythonRun.h"
#include "capture/python/userPythons.h"
#include "tests/temporaryRoot.h"

namespace {

// Tests the asking of Pythons at two levels. askPythons runs on a FakeWorld, whose callbacks
// answer for finding, running and looking for files and record what was run; runPython,
// notAnInterpreter and findPythons run on the real system, in a temporary folder, and are skipped
// without /usr/bin/python3. cameraZero is the camera the fake runs are told about. Tests that
// change the current folder or the environment put it back before their assertions, because a
// failed ASSERT leaves the test at once and would pass the change on to later ones.
PythonCameraAsk cameraZero() {
    PythonCameraAsk camera;
    camera.device = 0;
    camera.backend = "V4L2";
    camera.mode = CameraMode{cv::Size(640, 480), "YUYV", 25, false};
    camera.tool = {"GSTREAMER", 3840, 2160, 2.4, ""};
    return camera;
}

// The callbacks made by world() point back to this object, so it must stay in place and outlive
// them. `ran` grows with each run, while `arguments` keeps those of the latest.
struct FakeWorld {
    std::vector<PythonCandidate> found;
    std::vector<std::string> ran;
    std::vector<std::string> arguments;
    bool shadowFile = false;
    PythonWorld world() {
        PythonWorld world;
        world.find = [this] { return found; };
        world.run = [this](const std::string& path, const std::string& code,
                           const std::vector<std::string>& args) {
            ran.push_back(path);
            // The code handed over must be the probe itself, whichever Python is asked.
            EXPECT_EQ(code, pythonProbeText());
            arguments = args;
            ProbeRun run;
            // Each run answers that cv2 cannot be imported, in the marked line the real probe
            // would print, so each Python asked yields one python.no-cv2.
            run.started = true;
            run.output =
                "webcam-check-probe: {\"imported\": false, \"version\": \"3.11.2\", "
                "\"error\": \"ModuleNotFoundError: No module named 'cv2'\"}\n";
            return run;
        };
        world.folder = "/home/u/project";
        world.isFile = [this](const std::string& path) {
            return shadowFile && path == "/home/u/project/cv2.py";
        };
        // No path is a folder here, so shadowFile alone decides whether the user's folder hides
        // the real cv2.
        world.isFolder = [](const std::string&) { return false; };
        return world;
    }
};

std::vector<std::string> idsOf(const Findings& findings) {
    std::vector<std::string> ids;
    for (const Finding& finding : findings) ids.push_back(finding.id);
    return ids;
}

TEST(UserPythons, NoPythonNothingSaid) {
    FakeWorld fake;
    // Set so that there would be something to warn of: a cv2.py in the folder harms nobody where
    // no Python is found.
    fake.shadowFile = true;
    Findings told;
    askPythons({cameraZero()}, "", fake.world(), [&](Finding f) { told.push_back(f); });
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(fake.ran.empty());
}

TEST(UserPythons, EachIsAskedInTurnAfterTheBoundIsSaid) {
    FakeWorld fake;
    fake.found = {{"/usr/bin/python3", "python3"}};
    fake.shadowFile = true;
    Findings told;
    const Findings kept = askPythons({cameraZero()}, "/home/u/venv/bin/python", fake.world(),
                                     [&](Finding f) { told.push_back(f); });
    // The shadowing file is told first, then the time to expect, and only then one answer for each
    // Python. A user thus knows how long the wait may be before it starts.
    EXPECT_EQ(idsOf(told), (std::vector<std::string>{"python.shadowed", "waiting", "python.no-cv2",
                                                     "python.no-cv2"}));
    EXPECT_EQ(idsOf(kept), idsOf(told));
    EXPECT_EQ(told[1].facts["pythons"], 2);
    // The Pythons run one after another, so the bound announced is the bound of one times two.
    EXPECT_DOUBLE_EQ(told[1].facts["seconds"].get<double>(), 2 * pythonBoundSeconds);
    // Those found come first, then the one named by the caller.
    EXPECT_EQ(fake.ran, (std::vector<std::string>{"/usr/bin/python3", "/home/u/venv/bin/python"}));
    // The probe is told the camera and how the tool's lines set its mode.
    ASSERT_EQ(fake.arguments.size(), 1u);
    const Facts argument = Facts::parse(fake.arguments[0]);
    EXPECT_EQ(argument["cameras"][0]["device"], 0);
    EXPECT_EQ(argument["cameras"][0]["api"], "V4L2");
    EXPECT_EQ(argument["cameras"][0]["mode"]["width"], 640);
    EXPECT_FALSE(argument["order"].empty());
}

// The probe and the runner for real, with this machine's python3.
class RealPython : public TemporaryRoot {
protected:
    void SetUp() override {
        // Skipping in SetUp returns from it and keeps the test body from running, so the missing
        // folder is not used.
        if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 here";
        makeRoot({"project"});
    }
};

TEST_F(RealPython, TheProbeAnswersFromAnEmptyFolderAndNeverRunsTheCurrentOnesCv2) {
    const std::filesystem::path project = root / "project";
    const std::filesystem::path ran = root / "shadow-ran";
    // Streaming a path writes it in double quotes, which makes it a string literal in the Python
    // code. The file leaves a mark on disk if it is ever imported, whatever the probe prints.
    std::ofstream(project / "cv2.py") << "open(" << ran << ", 'w').write('ran')\n"
                                      << "__version__ = 'shadow'\n";
    const std::filesystem::path before = std::filesystem::current_path();
    // Python given code to run looks for modules in its current folder first, so a probe left in
    // this folder would import the cv2.py just written.
    std::filesystem::current_path(project);
    const ProbeRun run = runPython("/usr/bin/python3", pythonProbeText(),
                                   {R"({"cameras": [{"device": 99, "api": "V4L2"}]})"},
                                   std::chrono::seconds(60), pythonMostBytes);
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(ran));
    ASSERT_TRUE(run.started) << run.notStarted;
    ASSERT_TRUE(run.finished);
    std::string why;
    const std::optional<PythonAnswer> answer = parsePythonAnswer(run.output, &why);
    ASSERT_TRUE(answer.has_value()) << why << ": " << run.output << run.errorTail;
    EXPECT_FALSE(answer->version.empty());
    // A Python without OpenCV is a good answer too. Only where cv2 was imported can its version
    // show that it was not the file in the project.
    if (answer->imported) {
        EXPECT_NE(answer->cv2Version, "shadow");
        ASSERT_EQ(answer->cameras.size(), 1u);
        EXPECT_FALSE(answer->cameras[0].byDefault.opened);  // there is no camera 99
    }
}

TEST_F(RealPython, AProbeThatHangsOrFloodsIsEndedAtItsBound) {
    const ProbeRun hang = runPython("/usr/bin/python3", "import time; time.sleep(60)", {},
                                    std::chrono::milliseconds(500), 4096);
    EXPECT_TRUE(hang.started);
    EXPECT_FALSE(hang.finished);
    // Far above the 500 ms bound, to allow for a slow machine, yet well below the 60 seconds the
    // program would sleep.
    EXPECT_LT(hang.seconds, 30);
    const ProbeRun flood =
        runPython("/usr/bin/python3", "import sys\nwhile True: sys.stdout.write('x' * 65536)", {},
                  std::chrono::seconds(30), 4096);
    EXPECT_TRUE(flood.flooded);
    // Cut to the exact limit, though the program writes 65536 characters at a time.
    EXPECT_EQ(flood.output.size(), 4096u);
    // One that closes its output and runs on is ended at its bound too.
    const ProbeRun closed =
        runPython("/usr/bin/python3", "import os, time; os.close(1); os.close(2); time.sleep(60)",
                  {}, std::chrono::milliseconds(500), 4096);
    EXPECT_TRUE(closed.started);
    EXPECT_FALSE(closed.finished);
    EXPECT_LT(closed.seconds, 30);
    EXPECT_FALSE(notAnInterpreter("/usr/bin/python3").has_value());
    EXPECT_EQ(notAnInterpreter((root / "nothing").string()), "there is no such file");
    // /bin/true runs and exits with 0 but prints nothing, so a good exit status does not make an
    // interpreter.
    EXPECT_EQ(notAnInterpreter("/bin/true"), "it does not answer as a Python interpreter does");
}

// A path relative to the user's folder is that folder's, though the probe runs from its own; a
// file that is not there is said to be missing.
TEST_F(RealPython, ARelativePathIsTheUsersFolderAndAMissingFileIsSaidMissing) {
    const std::filesystem::path project = root / "project";
    std::filesystem::create_directories(project / "venv" / "bin");
    std::filesystem::create_symlink("/usr/bin/python3", project / "venv" / "bin" / "python3");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(project);
    const std::optional<std::string> refused = notAnInterpreter("./venv/bin/python3");
    // The path is relative to the folder the test stands in, and the program prints the folder it
    // runs in. It must start, yet print another folder than the project.
    const ProbeRun run =
        runPython("venv/bin/../bin/python3", "print('from ' + __import__('os').getcwd())", {},
                  std::chrono::seconds(30), 4096);
    const ProbeRun missing =
        runPython("./venv/bin/python9", "pass", {}, std::chrono::seconds(30), 4096);
    std::filesystem::current_path(before);
    EXPECT_FALSE(refused.has_value()) << *refused;
    ASSERT_TRUE(run.started) << run.notStarted;
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.find("from " + project.string()), std::string::npos) << run.output;
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.notStarted, "there is no such file");
}

// A file that runs, holding `text`.
void program(const std::filesystem::path& path, const std::string& text = "#!/bin/sh\n") {
    // The execute permission is what lets a search through PATH take the file for a program.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The Pythons a program run in the user's folder gets: pyenv's shims followed to the version
// that folder's .python-version names, one interpreter asked once however many names lead to
// it, and a relative PATH folder's python3 told and passed over.
TEST_F(RealPython, EachPythonIsFoundAsAProgramRunHereWouldFindIt) {
    const std::filesystem::path pyenv = root / "pyenv";
    program(pyenv / "shims" / "python3");
    program(pyenv / "shims" / "python");
    program(pyenv / "versions" / "3.9.18" / "bin" / "python3");
    // The link is relative to its own folder, so python and python3 of 3.9.18 are one interpreter.
    // Both shims lead to it, and it must be listed once.
    std::filesystem::create_symlink("python3", pyenv / "versions" / "3.9.18" / "bin" / "python");
    program(pyenv / "versions" / "3.11.7" / "bin" / "python3");
    std::ofstream(pyenv / "version") << "3.11.7\n";
    std::ofstream(root / "project" / ".python-version") << "3.9.18\n";
    // One level below the folder with .python-version, so the version is found only by looking in
    // the parent folders too.
    const std::filesystem::path folder = root / "project" / "src";
    program(folder / "python3");
    const char* pathBefore = std::getenv("PATH");
    // Copied, because the pointer from getenv may no longer hold once the variable is set anew.
    const std::string savedPath = pathBefore != nullptr ? pathBefore : "";
    const char* versionBefore = std::getenv("PYENV_VERSION");
    const std::string savedVersion = versionBefore != nullptr ? versionBefore : "";
    // pyenv puts this variable before its version files, so a value from the user's shell would
    // decide the version instead.
    unsetenv("PYENV_VERSION");
    // The relative folder comes first, so its python3 is what a search would meet before the
    // shims.
    setenv("PATH", (".:" + (pyenv / "shims").string() + ":/usr/bin:/bin").c_str(), 1);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::vector<PythonCandidate> found = findPythons();
    // Outside the project, pyenv's global version.
    std::filesystem::current_path(root);
    const std::vector<PythonCandidate> global = findPythons();
    std::filesystem::current_path(before);
    setenv("PATH", savedPath.c_str(), 1);
    // Put back only if it was set before; otherwise it stays unset, which is not the same as
    // empty.
    if (versionBefore != nullptr) setenv("PYENV_VERSION", savedVersion.c_str(), 1);
    std::vector<std::string> told;
    for (const PythonCandidate& python : found) {
        told.push_back(python.how + " " + python.path + " " + python.via);
    }
    const std::string shim = (pyenv / "shims" / "python3").string();
    // An entry reached without a shim has nothing after its last space. The interpreter behind the
    // shim is given by its real path, with the shim it was reached through.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "relative-path ./python3 ",
                        "python3 " + (pyenv / "versions/3.9.18/bin/python3").string() + " " + shim,
                        "system /usr/bin/python3 "}));
    ASSERT_GE(global.size(), 1u);
    // The relative entry now means the root, which holds no python3, so the shim comes first. No
    // .python-version applies there, and the global 3.11.7 is used.
    EXPECT_EQ(global[0].path, (pyenv / "versions/3.11.7/bin/python3").string());
}

}  // namespace
