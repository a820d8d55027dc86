// The tool run from a script: the list, the trial on one camera, exit statuses, the JSON
// report checked against its schema, and the snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/command.h"
#include "capture/longRead/longRead.h"
#include "capture/trial/camerasTogether.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/longRead.h"
#include "diagnosis/pictureCheck.h"
#include "diagnosis/v4l2/libcameraAttempt.h"
#include "diagnosis/waiting.h"
#include "report/jsonReport.h"
#include "report/snapshot.h"
#include "tests/scriptedCamera.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The identifiers of a report's findings, in order.
std::vector<std::string> idsOf(const json& findings) {
    std::vector<std::string> ids;
    for (const json& finding : findings) ids.push_back(finding["id"].get<std::string>());
    return ids;
}

// The listing a run gets by default. A device's number is its place here, so 0 and 1 can be chosen
// and 2 is the first number out of range.
const DeviceList devices{"Integrated Camera", "Integrated Camera (not a video capture device)"};

// Outside text as a hostile driver could name a device: an escape sequence and a byte that is
// not UTF-8.
const DeviceList hostileDevices{"cam\x1b[2Jera", "bad\xff name"};

// Runs a command line through the program's own parseArguments and runCommand, with a CommandWorld
// whose functions answer from the members below. A test fills the members first, calls run(), then
// looks at the status, the two streams and what the functions recorded. Trials, judgements and
// reports come from the program's code; the cameras, the listing and the answers of the machine
// are scripted.
class ScriptRun : public TemporaryRoot {
protected:
    // Qt reads this variable when its application starts, so it has to be set before a test body
    // can open a window. The last argument 1 replaces a value already in the environment.
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The tests write their files into "shots". Other folders they name under the root, such
        // as "nowhere", are left out on purpose so that writing there fails.
        makeRoot({"shots"});
    }

    // The whole run, on a scripted camera that behaves as `script` says.
    int run(std::vector<std::string> args, std::function<Read(int)> script,
            const DeviceList& listed = devices, bool opens = true) {
        // parseArguments expects the program's name in front, as in a real argument vector, so the
        // tests can give the options alone.
        args.insert(args.begin(), "webcam-check");
        // The streams and the trial count start afresh, so what a test compares belongs to its
        // latest run. The other records are kept: settingsRead goes on counting, and
        // longReadCameras or freshDevice hold their old values until a test resets them or the
        // function behind them is called again.
        out.str("");
        err.str("");
        trialsRun = 0;
        Arguments parsed = parseArguments(args);
        // Replaced after parsing, so a test can use a fraction of a second such as 0.05. Zero
        // leaves the limit that the arguments gave.
        if (limitSeconds > 0) parsed.timeLimitSeconds = limitSeconds;
        return runCommand(
            parsed, out, err,
            CommandWorld{
                [&] { return listed; },
                [&](int deviceIndex, const TrialOptions& options, std::ostream& dialogue,
                    std::ostream& remarks) {
                    ++trialsRun;
                    trialOptions = options;
                    trialDevice = deviceIndex;
                    // A new camera for each trial, so nothing of an earlier run in the same test
                    // carries over. With opens false it is one that cannot be opened.
                    auto camera = std::make_shared<ScriptedCamera>(script, opens);
                    // The program's own trial runs here, so the dialogue and the remarks that the
                    // tests compare word for word are the real ones.
                    return runCaptureTrialOn(camera, options, dialogue, remarks, ask);
                },
                [](const DeviceList& found) {
                    // As a machine without a video driver answers.
                    Finding none{"devices.no-video-node"};
                    none.facts["classDirectory"] = false;
                    // The finding is given for an empty list alone. A run with devices gets no
                    // explanation, which is what lets other tests expect an empty standard error.
                    return found.empty() ? Findings{none} : Findings{};
                },
                [&](int deviceIndex, const Tell& tell) {
                    ++settingsRead;
                    trialDevice = deviceIndex;
                    // Each finding is told as it would be during a real reading, and also stays in
                    // the settings returned. Both ways are tested: the sentence on standard error
                    // and the entry in the report.
                    for (const Finding& finding : settings.findings) tell(finding);
                    return settings;
                },
                [&](const std::vector<int>& chosen, const std::vector<std::string>& listings,
                    const std::vector<std::optional<CameraMode>>& modes, Preview preview,
                    std::ostream& dialogue, std::ostream& remarks) {
                    std::vector<TogetherCamera> cameras;
                    for (std::size_t k = 0; k < chosen.size(); ++k) {
                        // A camera without a script of its own falls back on the one given to
                        // run(). With scripts = {{1, stopsAtThirty}} and cameras 1 and 0, camera 1
                        // stops after thirty frames and camera 0 follows the common script.
                        const auto own = scripts.find(chosen[k]);
                        auto camera = std::make_shared<ScriptedCamera>(
                            own != scripts.end() ? own->second : script, opens);
                        // The three lists are read with the same k, so a listing and a mode must
                        // stand at the place of their camera in chosen, not at its device number.
                        cameras.push_back({chosen[k], listings[k], camera, modes[k], ask, {}});
                    }
                    togetherRun = chosen;
                    return runTogetherTrialOn(cameras, preview, dialogue, remarks);
                },
                {},
                [&](const std::vector<LongReadCamera>& cameras, double seconds, bool json,
                    std::ostream&) {
                    longReadCameras = cameras;
                    longReadSeconds = seconds;
                    longReadJson = json;
                    // Works on a copy, so the records added below do not pile up in the fixture
                    // when a test runs several cases. A signal that the test set in longReadResult
                    // comes along with the copy.
                    LongReadResult result = longReadResult;
                    for (const LongReadCamera& camera : cameras) {
                        LongReadRecord record = longReadRecord;
                        // One prepared record serves every camera; its number is put in here, so
                        // the summaries of several cameras can be told apart in the report.
                        record.device = camera.deviceIndex;
                        result.records.push_back(record);
                        // Judged by the program's own code and added at the same place as its
                        // record. The tests thus choose events, and the exit status follows from
                        // how those are really judged.
                        result.judged.push_back(judgeLongRead(record, {}, std::nullopt));
                    }
                    return result;
                },
                [&](const TrialOutcome& outcome, const std::optional<CameraMode>& mode,
                    double workMs, const Tell& tell) {
                    freshDevice = outcome.device;
                    freshMode = mode;
                    freshWorkMs = workMs;
                    Freshness fresh;
                    fresh.workMs = workMs;
                    fresh.periodMs = 40;
                    fresh.reads = freshReads;
                    // The reads are prepared but the judgement is real. The period of 40 ms is
                    // given here and in fresh.periodMs above; change both together, or the report
                    // and its findings would speak of different cameras.
                    fresh.findings = judgeFreshness(outcome.device, workMs, 40, freshReads);
                    for (const Finding& finding : fresh.findings) tell(finding);
                    return fresh;
                },
                [&](const std::string& path) -> std::optional<std::string> {
                    pythonChecked = path;
                    // No interpreter is started: this one path is accepted and any other gets a
                    // reason, which ends the sentence the tests expect, as in "'/no/python' is not
                    // a Python interpreter: there is no such file".
                    if (path == "/usr/bin/python3") return std::nullopt;
                    return std::string("there is no such file");
                },
                {},
                [](const std::string& name) -> CameraName {
                    // The one link that leads to a camera, number 1, so it must be used with a
                    // listing of at least two devices. Any other name gets no number and a reason
                    // that becomes the run's error.
                    if (name == "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0")
                        return {1, "/dev/video1", ""};
                    return {std::nullopt, "", "'" + name + "' does not exist"};
                },
                leave});
    }

    // Writes the document to a file and checks it against the schema in doc/.
    void expectValidReport(const std::string& document) {
        // The counter gives each document a file of its own, so a test may check several without
        // one replacing another.
        const fs::path file = root / ("report" + std::to_string(++reports) + ".json");
        std::ofstream(file) << document;
        const std::string command = std::string("/usr/bin/python3 ") + VALIDATE_JSON + " " +
                                    SCHEMA_FILE + " " + file.string();
        // system() gives 0 when the command ran and exited with 0, so a missing interpreter or
        // script fails the test just as an invalid document does. The document is printed with the
        // failure.
        EXPECT_EQ(std::system(command.c_str()), 0) << document;
    }

    std::ostringstream out;
    std::ostringstream err;
    // Questions a trial may put about its camera. Left empty unless a test fills them in, so a
    // plain trial holds just its own findings.
    CameraQuestions ask;
    CameraSettings settings;  // what reading a camera's settings gives
    int settingsRead = 0;
    // What the latest trial was asked. It is assigned whole, so no option of an earlier run
    // lingers, but a run that starts no trial leaves it as it was.
    TrialOptions trialOptions;
    // Set by a trial and by a reading of settings alike, which is how the --controls tests see
    // which camera was asked.
    int trialDevice = -1;
    // Counts trials of a single camera. Several cameras go through the function that fills
    // togetherRun, so this stays 0 for them.
    int trialsRun = 0;
    int reports = 0;
    std::map<int, std::function<Read(int)>> scripts;  // cameras read together, where not `script`
    std::vector<int> togetherRun;                     // the cameras read together, as given
    LongReadRecord longReadRecord;                    // what each camera's long read met
    LongReadResult longReadResult;                    // and how it ended
    std::vector<PaceRead> freshReads;                 // what --work's reads gave
    int freshDevice = -1;                             // and what they were asked
    std::optional<CameraMode> freshMode;
    double freshWorkMs = 0;
    std::string pythonChecked;                    // what --python's check was asked
    std::vector<LongReadCamera> longReadCameras;  // the cameras read on, as given
    double longReadSeconds = 0;
    bool longReadJson = false;
    double limitSeconds = 0;  // the run's time limit, below what the command line takes
    Leave leave;              // what ends the process at the time limit
};

// A long read of 40 s at 30 fps that met `events`.
LongReadRecord longReadOf(Findings events) {
    // The figures agree with each other: 40 s at 30 fps make 1200 frames, split over four
    // intervals of 10 s with 300 frames each, starting at 0, 10, 20 and 30 s. A change to one of
    // them needs the others changed too.
    LongReadRecord record;
    record.backend = "V4L2";
    record.plannedSeconds = record.seconds = 40;
    record.trialFps = 30;
    record.frames = 1200;
    for (int k = 0; k < 4; ++k) record.intervals.push_back({k * 10.0, 10, 300, 35});
    record.events = std::move(events);
    return record;
}

// The length is the caller's choice and the other facts are fixed. With its start at 12.5 s, a
// stall of 15 s ends at 27.5 s, within the 40 s of longReadOf.
Finding stallOf(double seconds) {
    Finding stall{"long.stall"};
    stall.facts["at"] = 12.5;
    stall.facts["seconds"] = seconds;
    stall.facts["failedReads"] = 1;
    stall.facts["longestWaitSeconds"] = 10.0;
    stall.facts["ended"] = "retried";
    return stall;
}

Read always(int) { return Read::Frame; }
// Reads are counted from 1, so exactly thirty frames come and read 31 is the first empty one. That
// is half of the 60 a trial wants: the trial fails, yet there are frames to take a snapshot from.
Read stopsAtThirty(int n) { return n <= 30 ? Read::Frame : Read::Empty; }

// What the dialogue says before the verdict once a camera has opened. It is compared byte for
// byte, the blank line at its end included.
const std::string opened =
    "Device succesfully opened!\n"
    "Attempting to read image data...\n"
    "\n";

TEST_F(ScriptRun, ListWritesTheDialoguesLinesAndNothingElse) {
    EXPECT_EQ(run({"--list"}, always), 0);
    EXPECT_EQ(out.str(),
              "0 - Integrated Camera\n1 - Integrated Camera (not a video capture device)\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(trialsRun, 0);
}

TEST_F(ScriptRun, ListAsJsonNamesTheToolThePlatformAndTheDevices) {
    EXPECT_EQ(run({"--list", "--json"}, always), 0);
    const json report = json::parse(out.str());
    EXPECT_EQ(report["tool"]["name"], "webcam-check");
    EXPECT_EQ(report["backend"], "V4L2");
    EXPECT_EQ(report["devices"][1]["index"], 1);
    EXPECT_EQ(report["devices"][1]["label"], devices[1]);
    // A list has no "trial" key at all, rather than one that is null.
    EXPECT_FALSE(report.contains("trial"));
    expectValidReport(out.str());
}

// JSON must be valid UTF-8, so the byte 0xff becomes the replacement character, the three bytes EF
// BF BD. The escape character becomes "?" and the harmless rest of its sequence, "[2J", is kept.
TEST_F(ScriptRun, OutsideTextStaysPrintableInsideJson) {
    EXPECT_EQ(run({"--list", "--json"}, always, hostileDevices), 0);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    const json report = json::parse(out.str());  // valid UTF-8 throughout
    EXPECT_EQ(report["devices"][0]["label"], "cam?[2Jera");
    EXPECT_EQ(report["devices"][1]["label"], "bad\xEF\xBF\xBD name");
    expectValidReport(out.str());
    EXPECT_EQ(run({"--list"}, always, hostileDevices), 0);
    // Plain output differs from JSON in one point: the escape character is replaced here too, but
    // the byte 0xff goes out as it came.
    EXPECT_EQ(out.str(), "0 - cam?[2Jera\n1 - bad\xff name\n");
}

TEST_F(ScriptRun, DevicesThatCannotBeListedAreSaidAndReported) {
    out.str("");
    // Called without run(), because the listing itself has to throw. The world gets its first two
    // functions and the rest keep their defaults, so runCommand has to manage without them here. A
    // listing that fails still ends with status 0: the exception's text goes to standard error and
    // the report holds an empty list with a finding that says so.
    const int status = runCommand(
        parseArguments({"webcam-check", "--list", "--json"}), out, err,
        CommandWorld{
            []() -> DeviceList { throw std::runtime_error("no enumerator"); },
            [](int, const TrialOptions&, std::ostream&, std::ostream&) { return TrialOutcome{}; }});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "webcam-check: no enumerator\n");
    const json report = json::parse(out.str());
    EXPECT_TRUE(report["devices"].empty());
    EXPECT_EQ(report["findings"][0]["id"], "devices.not-listed");
    expectValidReport(out.str());
}

TEST_F(ScriptRun, ACompatibleCameraExitsWithZeroAndNoInvitationToPressEnter) {
    EXPECT_EQ(run({"--device", "1", "--no-preview"}, always), 0);
    EXPECT_EQ(trialDevice, 1);
    EXPECT_EQ(trialOptions.preview, Preview::Declined);
    // The whole output is compared, so an added line, such as one about pressing Enter, would fail
    // this. The remark below ends with a measured time and is compared only at its start.
    EXPECT_EQ(out.str(), opened + "Your webcam is compatible with OpenCV.\n");
    EXPECT_THAT(err.str(), testing::StartsWith("webcam-check: read 60 frames of 64x48 in "));
}

TEST_F(ScriptRun, ACameraThatFailsExitsWithOne) {
    EXPECT_EQ(run({"--device", "0"}, stopsAtThirty), 1);
    // Without --no-preview the trial is asked for a window, but not to invite a key press, since a
    // command line named the camera.
    EXPECT_EQ(trialOptions.preview, Preview::Window);
    EXPECT_FALSE(trialOptions.invitesEnter);
    EXPECT_THAT(out.str(), testing::EndsWith("- use a different webcam\n"));
    EXPECT_EQ(run({"--device", "0"}, always, devices, false), 1);
    // A camera that does not open ends the dialogue at once: neither the opening lines nor the
    // list of advice follows.
    EXPECT_EQ(out.str(), "Device could not be opened.\n");
}

TEST_F(ScriptRun, ADeviceNotInTheListIsBadUsageAndNoCameraIsTouched) {
    EXPECT_EQ(run({"--device", "2"}, always), 2);
    EXPECT_EQ(run({"--device", "99999999999"}, always), 2);
    // The number is too large for a 32-bit int, and the message has to repeat it as it was typed,
    // not as a wrapped or cut value.
    EXPECT_EQ(err.str(),
              "webcam-check: device 99999999999 is not in the list: the devices are 0 to 1 "
              "(see webcam-check --help)\n");
    EXPECT_EQ(run({"--bogus"}, always), 2);
    EXPECT_EQ(trialsRun, 0);
    EXPECT_EQ(out.str(), "");
}

// The sentence made from the devices.no-video-node finding that the fixture gives for an empty
// list; "does not exist" follows from its classDirectory being false.
const char* const noDriver =
    "webcam-check: no camera was found: no video driver is loaded (/sys/class/video4linux does "
    "not exist)\n";

// With no device at all nothing the user typed was wrong: no camera could be opened.
TEST_F(ScriptRun, WithoutAnyDeviceTheListIsEmptyAndADeviceCannotBeOpened) {
    EXPECT_EQ(run({"--list"}, always, DeviceList{}), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), noDriver);
    EXPECT_EQ(run({"--device", "0"}, always, DeviceList{}), 1);
    EXPECT_EQ(out.str(), "");
    // Two lines in this order: why there is no camera at all, then what that means for the device
    // asked.
    EXPECT_EQ(err.str(), std::string(noDriver) +
                             "webcam-check: device 0 is not in the list: no devices were found\n");
    EXPECT_EQ(trialsRun, 0);
    EXPECT_EQ(run({"--list"}, always), 0);
    EXPECT_EQ(err.str(), "") << "a list with a camera needs no explaining";
}

// A fleet script gets one document from every machine, whatever happened once the devices
// were looked for.
TEST_F(ScriptRun, WithJsonEveryEndAfterTheListingWritesOneReport) {
    const fs::path missingFolder = root / "nowhere" / "shot.png";
    // An empty `listed` means a machine without cameras. Status 1 stands for a camera that could
    // not be used and 2 for a command line that could not be followed. The last case shows that
    // even an unknown option has the devices looked up, because its document still carries their
    // finding.
    const struct {
        std::vector<std::string> args;
        DeviceList listed;
        int status;
        const char* error;        // the report's "error", or none
        const char* lastFinding;  // the id of its last finding outside a trial, or none
    } cases[] = {
        {{"--list", "--json"}, {}, 0, nullptr, "devices.no-video-node"},
        {{"--device", "0", "--json"}, {}, 1, nullptr, "devices.not-in-list"},
        {{"--device", "2", "--json"},
         devices,
         2,
         "device 2 is not in the list: the devices are 0 to 1",
         nullptr},
        {{"--device", "0", "--json", "--snapshot", missingFolder.string()},
         devices,
         2,
         "the folder of the snapshot",
         nullptr},
        // Bad usage found in the line itself: the document says so too.
        {{"--device", "0", "--duration", "10x", "--json"},
         devices,
         2,
         "'10x' is not a duration",
         nullptr},
        {{"--json", "--bogus"}, {}, 2, "unknown option '--bogus'", "devices.no-video-node"},
    };
    for (const auto& c : cases) {
        // The trace names a case by its first two arguments, so each case needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(run(c.args, always, c.listed), c.status);
        expectValidReport(out.str());
        const json report = json::parse(out.str());
        EXPECT_FALSE(report.contains("trial"));
        EXPECT_EQ(report["devices"].size(), c.listed.size());
        if (c.error != nullptr) {
            // Only the start is compared, because the snapshot's message goes on with a path that
            // differs from run to run. The next line then asks for the whole sentence on standard
            // error, so both places must say the same.
            EXPECT_THAT(report["error"].get<std::string>(), testing::StartsWith(c.error));
            EXPECT_THAT(err.str(), testing::HasSubstr(report["error"].get<std::string>()));
        } else {
            EXPECT_FALSE(report.contains("error"));
        }
        // A null here means the case makes no claim about findings, not that there are none.
        if (c.lastFinding != nullptr) {
            EXPECT_EQ(report["findings"].back()["id"], c.lastFinding);
        }
    }
    EXPECT_EQ(trialsRun, 0);
}

TEST_F(ScriptRun, TrialAsJsonHoldsTheVerdictAndEveryFindingWithItsSentence) {
    // Both formats reach beyond the 64x48 that the trial reads, up to 1280x720 and 1920x1080. That
    // is what brings out offers.more-formats and gives the second reading larger modes to try.
    ask.offers = [](cv::Size) {
        return std::vector<FormatOffer>{{"YUYV", "YUYV 4:2:2", {64, 48}, {1280, 720}, 10, 30},
                                        {"MJPG", "Motion-JPEG", {64, 48}, {1920, 1080}, 30, 30}};
    };
    // Read again as a program would: GStreamer first by default, then the mode offered beyond.
    ask.readAgain = [](const TrialRead& trial, const Tell& tell) {
        const CameraOpener open = [](int, int api) {
            auto camera = std::make_shared<ScriptedCamera>(always);
            // Opened with no backend named, the camera answers as GStreamer, the first in the
            // order passed below; with one named, it answers as that one. The default thus differs
            // from the V4L2 of the trial, and default.backend has something to tell.
            camera->backend = api == cv::CAP_ANY ? cv::CAP_GSTREAMER : api;
            // Without this the scripted camera would go on delivering 64x48 whatever was asked,
            // and no larger mode could be taken.
            camera->takesSize = true;
            return camera;
        };
        return readAgain(trial, open, {cv::CAP_GSTREAMER, cv::CAP_V4L2}, tell);
    };
    EXPECT_EQ(run({"--device", "0", "--json", "--no-preview"}, always), 0);
    const json report = json::parse(out.str());  // standard output holds the document alone
    const json& trial = report["trial"];
    EXPECT_EQ(trial["compatible"], true);
    EXPECT_EQ(trial["framesRead"], 60);
    EXPECT_EQ(trial["offers"].size(), 2u);
    EXPECT_EQ(trial["findings"][0]["id"], "trial.frames-read");
    EXPECT_EQ(trial["findings"][0]["facts"]["size"]["width"], 64);
    // Standard error keeps its lines: each is a finding's sentence.
    std::string lines;
    // Rebuilds the whole of standard error from the report. Equality below shows that no line
    // lacks a finding, no finding lacks a line, and both keep the same order.
    for (const json& finding : trial["findings"]) {
        lines += "webcam-check: " + finding["sentence"].get<std::string>() + "\n";
    }
    EXPECT_EQ(err.str(), lines);
    std::vector<std::string> ids;
    for (const json& finding : trial["findings"]) ids.push_back(finding["id"]);
    EXPECT_THAT(ids, testing::ElementsAre("trial.frames-read", "offers.formats",
                                          "offers.more-formats", "waiting", "default.backend",
                                          "waiting", "modes.tried", "modes.code", "modes.code"));
    expectValidReport(out.str());
}

TEST_F(ScriptRun, AFailedTrialAsJsonSaysWhy) {
    // Used when no frame came. The single crashed attempt gives two findings, that it ended early
    // and that it crashed, and they stand behind the trial's own read failure.
    ask.whyNoFrame = onlyTells([](const Tell& tell) {
        HelperResult crashed{true, "camera cam0\npipeline libcamerasrc ! appsink\n", -1, 11, false};
        for (Finding& finding : describeLibcameraAttempt(crashed)) tell(finding);
    });
    EXPECT_EQ(run({"--device", "0", "--json"}, [](int) { return Read::Empty; }), 1);
    const json report = json::parse(out.str());
    EXPECT_EQ(report["trial"]["compatible"], false);
    EXPECT_EQ(report["trial"]["framesRead"], 0);
    std::vector<std::string> ids;
    for (const json& finding : report["trial"]["findings"]) ids.push_back(finding["id"]);
    EXPECT_THAT(ids, testing::ElementsAre("trial.read-failed", "libcamera.ended-early",
                                          "libcamera.crashed"));
    expectValidReport(out.str());

    EXPECT_EQ(run({"--device", "1", "--json"}, always, devices, false), 1);
    // A camera that does not open still gets a trial in the report, marked as not opened, so a
    // script can tell it from a run that tried nothing.
    EXPECT_EQ(json::parse(out.str())["trial"]["opened"], false);
    expectValidReport(out.str());
}

TEST_F(ScriptRun, WhatThePictureShowedIsInTheReport) {
    EXPECT_EQ(run({"--device", "0", "--json"}, always), 0);
    // The scripted camera's noise changes every frame: a live picture, nothing to say.
    EXPECT_EQ(json::parse(out.str())["trial"]["findings"].size(), 1u);

    // The scripted camera cannot look black, as its noise changes, so four black frames are
    // tallied by hand. The judgement then goes through the same kind of report, to check its facts
    // against the schema.
    PictureTally black;
    for (int n = 0; n < 4; ++n) tallyFrame(black, cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(0)));
    TrialOutcome outcome;
    outcome.findings = judgePicture(black);
    Facts report = deviceReport(devices, {});
    addTrialReport(report, 0, outcome);
    const json document = json::parse(jsonText(report));
    EXPECT_EQ(document["trial"]["findings"][0]["id"], "picture.black");
    EXPECT_EQ(document["trial"]["findings"][0]["facts"]["brightness"], 0.0);
    expectValidReport(jsonText(report));
}

TEST_F(ScriptRun, TheSnapshotIsTheLastFrameRead) {
    const fs::path png = root / "shots/last.png";
    // The capitals are deliberate: the format is taken from the ending whatever its case, so this
    // must give a JPEG, as the first bytes of the file prove below.
    const fs::path jpeg = root / "shots/last.JPG";
    EXPECT_EQ(run({"--device", "0", "--snapshot", png.string()}, stopsAtThirty), 1);
    // The trial failed with status 1, yet thirty frames had been read, so the last of them is
    // there to be written.
    const cv::Mat written = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.size(), cv::Size(64, 48));
    EXPECT_THAT(err.str(),
                testing::HasSubstr("webcam-check: wrote the last frame read, 64x48, to " +
                                   png.string() + " as PNG\n"));

    EXPECT_EQ(run({"--device", "0", "--snapshot", jpeg.string(), "--json"}, always), 0);
    std::ifstream file(jpeg, std::ios::binary);
    char magic[3] = {};
    file.read(magic, 3);
    EXPECT_EQ(std::string(magic, 3), "\xFF\xD8\xFF");  // JPEG's start of image
    const json report = json::parse(out.str());
    EXPECT_EQ(report["trial"]["findings"].back()["id"], "snapshot.written");
    EXPECT_EQ(report["trial"]["findings"].back()["facts"]["format"], "JPEG");
    expectValidReport(out.str());
}

TEST_F(ScriptRun, TheSnapshotHoldsThePixelsOfTheLastFrameThatCounted) {
    const cv::Mat plain(48, 64, CV_8UC3, cv::Scalar(255, 0, 0));
    cv::Mat last = plain.clone();
    // Blue on the left and red on the right, since OpenCV orders the channels blue, green, red. A
    // snapshot of frame 29 would be blue all over and one of read 31 grey, so the wrong frame
    // cannot pass for this one.
    last(cv::Rect(32, 0, 32, 48)).setTo(cv::Scalar(0, 0, 255));
    const cv::Mat stale(48, 64, CV_8UC3, cv::Scalar::all(128));
    // Frame 30 differs from the ones before; read 31 fills the frame but says it failed.
    std::shared_ptr<ScriptedCamera> camera;
    // The script changes the picture of the very camera it belongs to, so the pointer is declared
    // first and captured by reference. It is used only during a read, when it has been assigned,
    // and the camera does not come to own itself.
    camera = std::make_shared<ScriptedCamera>([&](int n) {
        camera->picture = n < 30 ? plain : n == 30 ? last : stale;
        return n <= 30 ? Read::Frame : Read::Stale;
    });
    std::ostringstream dialogue;
    const TrialOutcome outcome =
        runCaptureTrialOn(camera, TrialOptions{Preview::NoDisplay}, dialogue, err);
    EXPECT_EQ(outcome.framesRead, 30);
    const fs::path file = root / "shots/pixels.png";
    EXPECT_EQ(writeSnapshot(file.string(), outcome.lastFrame).finding.id, "snapshot.written");
    const cv::Mat read = cv::imread(file.string());
    ASSERT_EQ(read.size(), last.size());
    // NORM_INF is the largest difference of any channel in any pixel, so 0 means an exact copy.
    // This holds because PNG loses nothing; a JPEG would not pass.
    EXPECT_EQ(cv::norm(read, last, cv::NORM_INF), 0);
}

// Status 3 says that the trial went well but a file could not be written. A camera that fails
// outranks it: the second run has no snapshot either and still ends with 1.
TEST_F(ScriptRun, ASnapshotThatCannotBeWrittenIsSaidAndTheVerdictStands) {
    // /dev/full takes no byte: the system's reason is "No space left on device".
    EXPECT_EQ(run({"--device", "0", "--snapshot", "/dev/full"}, always), 3);
    EXPECT_THAT(out.str(), testing::EndsWith("Your webcam is compatible with OpenCV.\n"));
    EXPECT_THAT(err.str(), testing::EndsWith("webcam-check: the snapshot could not be written to "
                                             "/dev/full: No space left on device\n"));
    // No frame, no snapshot: the camera's failure is the status.
    EXPECT_EQ(run({"--device", "0", "--snapshot", (root / "none.png").string()},
                  [](int) { return Read::Empty; }),
              1);
    EXPECT_THAT(err.str(),
                testing::HasSubstr("could not be written to " + (root / "none.png").string() +
                                   ": no frame was read\n"));
    // Without a frame the file is not even created empty.
    EXPECT_FALSE(fs::exists(root / "none.png"));
}

TEST_F(ScriptRun, TheReportIsOnePageWithTheTrialInIt) {
    const fs::path page = root / "shots/report.html";
    EXPECT_EQ(
        run({"--device", "0", "--no-preview", "--report", page.string(), "--json"}, stopsAtThirty),
        1);
    std::ifstream file(page);
    const std::string html((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_THAT(html, testing::StartsWith("<!DOCTYPE html>"));
    EXPECT_THAT(html, testing::HasSubstr("Your webcam can not be read by OpenCV."));
    EXPECT_THAT(html, testing::HasSubstr("0 - Integrated Camera"));
    // The picture is embedded as base64 text, so the page needs no image file beside it.
    EXPECT_THAT(html, testing::HasSubstr("<img src=\"data:image/jpeg;base64,"));
    EXPECT_THAT(html, testing::HasSubstr("<title>Frame timing</title>"));
    const json report = json::parse(out.str());
    EXPECT_EQ(report["findings"].back()["id"], "report.written");
    expectValidReport(out.str());
    // The size is rounded up to whole KB: 1024 bytes give 1 and 1025 give 2. It is worked out from
    // the file as read back, so the remark must state the size really written.
    EXPECT_THAT(err.str(), testing::EndsWith("webcam-check: wrote the report to " + page.string() +
                                             " (" + std::to_string((html.size() + 1023) / 1024) +
                                             " KB): open it in a browser\n"));
}

TEST_F(ScriptRun, AReportThatCannotBeWrittenIsSaidBeforeAnyCameraIsTried) {
    const std::string missing = (root / "no-such-folder/report.html").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--device", "0", "--report", missing},
          std::vector<std::string>{"--controls", "0", "--report", missing}}) {
        // An unwritable report is found before a trial or a reading of settings starts, so no time
        // is spent on a result that would be lost. Both counters are checked because the two
        // commands reach the camera through different functions.
        EXPECT_EQ(run(args, always), 3);
        EXPECT_EQ(trialsRun, 0);
        EXPECT_EQ(settingsRead, 0);
        EXPECT_EQ(err.str(), "webcam-check: the report could not be written to " + missing +
                                 ": No such file or directory, so no camera was tried\n");
        EXPECT_EQ(out.str(), "");
    }
    // With no camera at all, the report's file is still asked first.
    EXPECT_EQ(run({"--device", "0", "--report", missing}, always, {}), 3);
    // Only the end is compared, since an empty listing may put its own explanation in front.
    EXPECT_THAT(err.str(),
                testing::EndsWith("webcam-check: the report could not be written to " + missing +
                                  ": No such file or directory, so no camera was tried\n"));
    // A file that takes nothing once written to: the verdict stands, the status says so.
    EXPECT_EQ(run({"--device", "0", "--report", "/dev/full"}, always), 3);
    // /dev/full can be opened, so the early check lets it through and the failure comes with the
    // writing, after the trial has printed its verdict.
    EXPECT_THAT(out.str(), testing::EndsWith("Your webcam is compatible with OpenCV.\n"));
    EXPECT_THAT(err.str(), testing::EndsWith("webcam-check: the report could not be written to "
                                             "/dev/full: No space left on device\n"));
    // One that was not there before the run is not left behind by the check.
    const fs::path fresh = root / "shots/fresh.html";
    EXPECT_EQ(run({"--device", "0", "--report", fresh.string()}, stopsAtThirty), 1);
    EXPECT_TRUE(fs::exists(fresh));
}

// A snapshot path ruled out from the start, by a missing folder or by being a folder itself,
// counts as a wrong command line with status 2. That differs from a report in a missing folder,
// and from a snapshot that fails while being written, which both end with 3.
TEST_F(ScriptRun, ASnapshotThatCanNeverBeWrittenIsBadUsage) {
    const std::string missing = (root / "no-such-folder/shot.png").string();
    EXPECT_EQ(run({"--device", "0", "--snapshot", missing}, always), 2);
    EXPECT_EQ(err.str(), "webcam-check: the folder of the snapshot, '" +
                             (root / "no-such-folder").string() +
                             "', does not exist (see webcam-check --help)\n");
    EXPECT_EQ(run({"--device", "0", "--snapshot", (root / "shots").string()}, always), 2);
    EXPECT_THAT(err.str(), testing::HasSubstr("is a folder"));
    EXPECT_EQ(trialsRun, 0);
}

}  // namespace

namespace {

// A camera with brightness proven, and a setting only another tool reaches.
CameraSettings provenSettings() {
    CameraSettings settings;
    settings.opened = true;
    CameraControl brightness;
    brightness.name = "brightness";
    brightness.type = "integer";
    brightness.maximum = 255;
    brightness.defaultValue = 128;
    brightness.value = 128;
    brightness.property = cv::CAP_PROP_BRIGHTNESS;
    brightness.figure = "brightness";
    // Starts as a copy, so each field not set again below is the same as for brightness. A field
    // added to brightness above reaches this setting too unless it is reset here.
    CameraControl flip = brightness;
    flip.name = "horizontal_flip";
    flip.type = "boolean";
    flip.maximum = 1;
    flip.defaultValue = 0;
    flip.value = 0;
    // -1 stands for a setting that OpenCV has no property for. The table shows "-" and the JSON
    // null, and the command in `outside` takes the place of a proof.
    flip.property = -1;
    flip.outside = "v4l2-ctl -d /dev/video1 -c horizontal_flip=VALUE";
    settings.controls = {brightness, flip};
    // A proof that succeeds: 65 is asked and read back, the measured brightness falls from 118 to
    // 60, and the original 128 is put back. judgeProof turns this into the verdict "taken", which
    // the table prints as "taken: mean brightness 118 → 60, put back".
    ControlProof proof;
    proof.property = cv::CAP_PROP_BRIGHTNESS;
    proof.original = 128;
    proof.asked = 65;
    proof.setAccepted = true;
    proof.readBack = 65;
    proof.figureBefore = 118;
    proof.figureAfter = 60;
    proof.restored = true;
    proof.restoredValue = 128;
    // The order counts: the JSON test expects the waiting notice first and the proof second.
    settings.findings = {waitingFor("controls", 1, 14, 1), judgeProof(brightness, proof)};
    return settings;
}

// The table goes to standard output and the findings to standard error, so a script can keep them
// apart. Columns are padded to their longest entry and two spaces: "horizontal_flip" has 15
// characters, so the second column starts after 17. A longer name in provenSettings would shift
// the expected text.
TEST_F(ScriptRun, ControlsWritesATableOfTheSettingsAndTheirProofs) {
    settings = provenSettings();
    EXPECT_EQ(run({"--controls", "1"}, always), 0);
    EXPECT_EQ(trialsRun, 0);
    EXPECT_EQ(trialDevice, 1);
    EXPECT_EQ(
        out.str(),
        "Settings of camera 1 as a program reaches them through V4L2, in the values it "
        "takes:\n"
        "setting          OpenCV property      values    default  now  proof, or how to set "
        "it\n"
        "brightness       CAP_PROP_BRIGHTNESS  0 to 255  128      128  taken: mean brightness "
        "118 → 60, put back\n"
        "horizontal_flip  -                    0 or 1    0        0    v4l2-ctl -d /dev/video1 "
        "-c horizontal_flip=VALUE\n");
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: brightness (CAP_PROP_BRIGHTNESS): "
                                              "set() to 65 and read back 65"));
}

TEST_F(ScriptRun, ControlsAsJsonHoldsEverySettingWithItsProof) {
    settings = provenSettings();
    EXPECT_EQ(run({"--controls", "0", "--json"}, always), 0);
    expectValidReport(out.str());
    const json report = json::parse(out.str());
    const json& controls = report["controls"];
    EXPECT_EQ(controls["settings"][0]["property"], "CAP_PROP_BRIGHTNESS");
    EXPECT_EQ(controls["settings"][0]["proof"]["verdict"], "taken");
    // The keys are present with the value null, so a reader need not ask first whether they exist.
    // The setting has no proof because the findings hold one for brightness alone.
    EXPECT_TRUE(controls["settings"][1]["property"].is_null());
    EXPECT_TRUE(controls["settings"][1]["proof"].is_null());
    EXPECT_EQ(controls["findings"][0]["id"], "waiting");
    EXPECT_EQ(controls["findings"][1]["id"], "controls.proof");
}

TEST_F(ScriptRun, ControlsOfACameraThatCannotBeAskedExitWithOne) {
    // Default settings count as a camera that was not opened, in contrast to provenSettings, which
    // sets `opened` itself.
    settings = CameraSettings{};
    EXPECT_EQ(run({"--controls", "0", "--json"}, always), 1);
    expectValidReport(out.str());
    EXPECT_EQ(err.str(), "webcam-check: camera 0 could not be opened to prove its settings\n");
    EXPECT_EQ(run({"--controls", "5"}, always), 2);
    // run() does not reset this counter, so 1 is the total of both runs: the first read the
    // settings and the second was turned away before doing so.
    EXPECT_EQ(settingsRead, 1) << "a number beyond the list touches no camera";
}

}  // namespace

namespace {

TEST_F(ScriptRun, AModeNotDeliveredIsExitStatusFourWithTheVerdictUnchanged) {
    // The scripted camera reports the format set and delivers 64x48 frames, whatever is asked.
    const struct {
        const char* mode;
        int status;
        bool taken;
    } cases[] = {{"64x48:MJPG", 0, true}, {"1280x720:MJPG", 4, false}};
    // The size decides here. Asked for 64x48 the frames match and the status is 0; asked for
    // 1280x720 they are still 64x48, so modeTaken is false and the status 4. The camera stays
    // compatible in both cases, as it did deliver its frames.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--mode", c.mode},
                      [](int) { return Read::Frame; }),
                  c.status);
        EXPECT_EQ(trialOptions.mode->fourcc, "MJPG");
        expectValidReport(out.str());
        const json report = json::parse(out.str());
        EXPECT_TRUE(report["trial"]["compatible"]);
        EXPECT_EQ(report["trial"]["modeTaken"], c.taken);
        EXPECT_NE(err.str().find(c.taken ? "the camera took the mode asked"
                                         : "the camera did not take the mode asked"),
                  std::string::npos)
            << err.str();
    }
}

// Without a frame there is no size to compare. The key is left out rather than set to false, and
// the status is the 1 of the failed trial, not the 4 of a mode not taken.
TEST_F(ScriptRun, AModeIsNotJudgedWhenNoFrameCame) {
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--mode", "1280x720"},
                  [](int) { return Read::Empty; }),
              1);
    EXPECT_FALSE(json::parse(out.str())["trial"].contains("modeTaken"));
}

TEST_F(ScriptRun, SeveralCamerasGiveABlockEachAndExitZeroOnlyWhenEachDelivered) {
    const std::string verdictFine = "Your webcam is compatible with OpenCV.\n";
    const std::string verdictFailed =
        "Your webcam can not be read by OpenCV.\n"
        "If possible, try the following: \n"
        "- install/update latest drivers\n"
        "- disable webcam splitting software\n"
        "- use a different webcam\n";
    const DeviceList three{"Front", "Side", "Back"};
    const struct {
        const char* name;
        std::function<Read(int)> second;  // camera 0's script; camera 2 always delivers
        int status;
        std::string second_block;
    } cases[] = {
        {"both", always, 0, opened + verdictFine},
        {"one stops", stopsAtThirty, 1, opened + verdictFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives camera 0 the script of the case; camera 2 has no entry and falls back on `always`.
        scripts = {{0, c.second}};
        EXPECT_EQ(run({"--device", "2,0", "--no-preview"}, always, three), c.status);
        EXPECT_EQ(togetherRun, (std::vector<int>{2, 0}));
        EXPECT_EQ(trialsRun, 0);
        // The blocks follow the order typed, 2 before 0, not the order of the numbers. Each starts
        // with the camera's line from the list, and a camera that fails does not keep the other
        // from its own verdict.
        EXPECT_EQ(out.str(), "2 - Back\n" + opened + verdictFine + "0 - Front\n" + c.second_block);
        EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: camera 2: read 60 frames"));
        EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: camera 0: read "));
        // Looks for a remark that goes on with something other than "c". There must be none, since
        // with several cameras each remark has to start with "camera" and its number to show whose
        // it is.
        EXPECT_THAT(err.str(), testing::Not(testing::ContainsRegex("webcam-check: [^c]")));
    }
}

TEST_F(ScriptRun, SeveralCamerasAsJsonHaveATrialEachInTheOrderGiven) {
    scripts = {{1, stopsAtThirty}};
    EXPECT_EQ(run({"--device", "1,0", "--no-preview", "--json"}, always), 1);
    expectValidReport(out.str());
    const json report = json::parse(out.str());
    // Several cameras give an array "trials" in place of the single "trial". Its places follow the
    // command line, so camera 1 comes first here.
    EXPECT_FALSE(report.contains("trial"));
    ASSERT_EQ(report["trials"].size(), 2u);
    EXPECT_EQ(report["trials"][0]["device"], 1);
    EXPECT_EQ(report["trials"][0]["framesRead"], 30);
    EXPECT_EQ(report["trials"][1]["device"], 0);
    EXPECT_TRUE(report["trials"][1]["compatible"]);
    EXPECT_EQ(report["trials"][1]["findings"][0]["id"], "trial.frames-read");
}

// One mode alone is asked of both cameras; two are handed out by place, the first to the first
// camera. A single camera that does not take its mode is enough for status 4, as the middle case
// shows.
TEST_F(ScriptRun, EachOfSeveralCamerasIsAskedItsOwnModeOrTheOneForAll) {
    // The scripted cameras deliver 64x48 frames, whatever is asked.
    const struct {
        const char* modes;
        int status;
        bool firstTaken;
        bool secondTaken;
    } cases[] = {{"64x48", 0, true, true},
                 {"64x48,1280x720:MJPG", 4, true, false},
                 {"1280x720", 4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        EXPECT_EQ(run({"--device", "0,1", "--no-preview", "--json", "--mode", c.modes}, always),
                  c.status);
        expectValidReport(out.str());
        const json report = json::parse(out.str());
        EXPECT_EQ(report["trials"][0]["modeTaken"], c.firstTaken);
        EXPECT_EQ(report["trials"][1]["modeTaken"], c.secondTaken);
    }
}

TEST_F(ScriptRun, OneOfSeveralCamerasNotInTheListIsBadUsageBeforeAnyIsTouched) {
    EXPECT_EQ(run({"--device", "0,7"}, always), 2);
    // Camera 0 is in the list, yet it is not tried either: all the numbers are checked before the
    // first camera is opened.
    EXPECT_TRUE(togetherRun.empty());
    EXPECT_THAT(err.str(), testing::HasSubstr("7"));
}

}  // namespace

TEST_F(ScriptRun, TheLongReadFollowsOnlyATrialThatDeliveredAndSetsTheExitStatus) {
    // The table shows which cause wins. A stall alone gives 5. A signal gives 128 plus its number,
    // so Ctrl+C with 2 ends in 130 and SIGTERM with 15 in 143, even when there was a stall as
    // well. A trial that failed gives 1 and is not followed by a long read.
    const struct {
        const char* name;
        std::function<Read(int)> script;
        Findings events;
        int signal;
        int status;
        bool readOn;
    } cases[] = {
        {"quiet", always, {}, 0, 0, true},
        {"a stall", always, {stallOf(15)}, 0, 5, true},
        {"stopped by Ctrl+C", always, {}, 2, 130, true},
        {"stopped by SIGTERM after a stall", always, {stallOf(15)}, 15, 143, true},
        {"a trial that failed", stopsAtThirty, {}, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // run() keeps the cameras of the run before, so without this the last case would find
        // those of its predecessor and not an empty list.
        longReadCameras.clear();
        longReadRecord = longReadOf(c.events);
        longReadResult.signal = c.signal;
        EXPECT_EQ(
            run({"--device", "0", "--no-preview", "--json", "--duration", "40s", "--mode", "64x48"},
                c.script),
            c.status);
        expectValidReport(out.str());
        const json trial = json::parse(out.str())["trial"];
        EXPECT_EQ(trial.contains("longRead"), c.readOn);
        if (!c.readOn) {
            EXPECT_TRUE(longReadCameras.empty());
            // Said, on standard error and in the report, with why.
            EXPECT_THAT(err.str(),
                        testing::HasSubstr("webcam-check: camera 0 was not read on for the 40.0 s "
                                           "of --duration: its trial did not deliver its 60 "
                                           "frames (it read 30)"));
            EXPECT_THAT(idsOf(trial["findings"]), testing::Contains("long.not-read"));
            continue;
        }
        ASSERT_EQ(longReadCameras.size(), 1u);
        EXPECT_EQ(longReadCameras[0].deviceIndex, 0);
        EXPECT_EQ(longReadCameras[0].mode->size, cv::Size(64, 48));  // as the trial asked it
        // The rate comes from the trial just made and is measured, so the test asks only that it
        // was passed on.
        EXPECT_GT(longReadCameras[0].trialFps, 0);
        EXPECT_DOUBLE_EQ(longReadSeconds, 40);
        EXPECT_TRUE(longReadJson);
        EXPECT_EQ(trial["longRead"]["eventful"], !c.events.empty());
        EXPECT_EQ(trial["longRead"]["events"].size(), c.events.size());
        EXPECT_EQ(trial["longRead"]["intervals"].size(), 4u);
        // The key is there only when a signal ended the read; a read that ran to its end has none,
        // rather than a 0.
        EXPECT_EQ(trial["longRead"].contains("signal"), c.signal != 0);
    }
}

// A read of the program's pace, `ageMs` old frames every 190 ms.
PaceRead pacedRead(const char* remedy, double ageMs) {
    // Ten frames, each with the time it was handed over and, ageMs before that, the time it was
    // taken. With 550, frame 1 is handed over at 1190 and was taken at 640. The age is the same
    // throughout, so which remedy is best depends on ageMs alone.
    PaceRead read;
    read.backend = "V4L2";
    read.remedy = remedy;
    read.opened = true;
    for (int k = 0; k < 10; ++k)
        read.frames.push_back({1000.0 + 190 * k, 1000.0 + 190 * k - ageMs});
    return read;
}

TEST_F(ScriptRun, TheWorkOfAProgramIsReadAfterATrialThatDelivered) {
    // The second read has the younger frames, 250 ms old against 550, so buffer-one has to come
    // out as the best remedy.
    freshReads = {pacedRead(remedies::asItComes, 550), pacedRead(remedies::bufferOne, 250)};
    freshReads[1].bufferSizeSet = true;
    // The read holds 2 buffers although its remedy is to use one; the report must give the number
    // found, not the one asked for.
    freshReads[1].buffers = 2;
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--work", "150ms", "--mode", "64x48"},
                  always),
              0);
    expectValidReport(out.str());
    EXPECT_EQ(freshDevice, 0);
    EXPECT_DOUBLE_EQ(freshWorkMs, 150);
    ASSERT_TRUE(freshMode.has_value());
    EXPECT_EQ(freshMode->size, cv::Size(64, 48));  // as the trial asked it
    const json fresh = json::parse(out.str())["trial"]["freshness"];
    EXPECT_EQ(fresh["workMs"], 150);
    ASSERT_EQ(fresh["reads"].size(), 2u);
    EXPECT_EQ(fresh["reads"][1]["remedy"], "buffer-one");
    EXPECT_EQ(fresh["reads"][1]["buffers"], 2);
    EXPECT_EQ(fresh["reads"][0]["agesMs"].size(), 10u);
    EXPECT_EQ(fresh["best"]["remedy"], "buffer-one");
    // One finding for each read, then the best remedy, then the lines of code to copy. The order
    // matters, since it is also the order in which they are told.
    EXPECT_EQ(idsOf(fresh["findings"]),
              (std::vector<std::string>{"fresh.read", "fresh.read", "fresh.best", "fresh.code",
                                        "fresh.code", "fresh.code", "fresh.code"}));
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: camera.set(cv::CAP_PROP_BUFFERSIZE, "
                                              "1);  // C++, once the camera is open\n"));

    // A trial that failed: not read, and said.
    freshDevice = -1;
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--work", "150ms"}, stopsAtThirty),
              1);
    expectValidReport(out.str());
    EXPECT_EQ(freshDevice, -1);
    const json trial = json::parse(out.str())["trial"];
    EXPECT_FALSE(trial.contains("freshness"));
    EXPECT_THAT(idsOf(trial["findings"]), testing::Contains("fresh.not-read"));
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: camera 0 gave the trial 30 frames of "
                                              "60, so it was not read at a program's pace (--work "
                                              "150ms): make it deliver first\n"));
}

TEST_F(ScriptRun, APythonThatIsNoInterpreterIsBadUsageBeforeAnyCamera) {
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--python", "/no/python"}, always),
              2);
    expectValidReport(out.str());
    EXPECT_EQ(pythonChecked, "/no/python");
    EXPECT_EQ(trialsRun, 0);
    // The whole of standard error is compared, so the notice about asking the interpreter must be
    // missing for a path that does not exist. The pointer to --help belongs to this line alone;
    // the report's "error" ends before it.
    EXPECT_EQ(err.str(),
              "webcam-check: '/no/python' is not a Python interpreter: there is no such file (see "
              "webcam-check --help)\n");
    EXPECT_EQ(json::parse(out.str())["error"],
              "'/no/python' is not a Python interpreter: there is no such file");
    // One that answers goes to the trial as an absolute path.
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--python", "/usr/bin/python3"}, always), 0);
    EXPECT_EQ(trialOptions.python, "/usr/bin/python3");
    // The count is that of the second run, since run() starts it at 0, and shows that the accepted
    // path went on to a trial.
    EXPECT_EQ(trialsRun, 1);
    // Asking a program that is there may take its bound: that is said before.
    EXPECT_THAT(
        err.str(),
        testing::HasSubstr("webcam-check: asking /usr/bin/python3, named with --python, whether "
                           "it answers as a Python interpreter does (up to 15 s)\n"));
}

TEST_F(ScriptRun, SeveralCamerasAreReadOnTogetherEachWithItsOwnLongRead) {
    const DeviceList three{"Front", "Side", "Back"};
    scripts = {{1, stopsAtThirty}};
    longReadRecord = longReadOf({stallOf(4)});
    EXPECT_EQ(
        run({"--device", "2,1,0", "--no-preview", "--json", "--duration", "1m"}, always, three),
        1);  // camera 1 failed its trial, so a stall later is not what the status says
    // Camera 1 stopped at thirty frames and is left out of the long read. The other two keep the
    // order typed, so camera 0 moves up to place 1 here, while in the report's trials below it
    // stays at place 2.
    ASSERT_EQ(longReadCameras.size(), 2u);
    EXPECT_EQ(longReadCameras[0].deviceIndex, 2);
    EXPECT_EQ(longReadCameras[1].deviceIndex, 0);
    // No mode was asked: each is read on in the mode its trial read, asked again.
    ASSERT_TRUE(longReadCameras[0].mode.has_value());
    EXPECT_EQ(longReadCameras[0].mode->size, cv::Size(64, 48));
    expectValidReport(out.str());
    const json report = json::parse(out.str());
    EXPECT_EQ(report["trials"][0]["longRead"]["summary"]["device"], 2);
    EXPECT_FALSE(report["trials"][1].contains("longRead"));
    EXPECT_THAT(idsOf(report["trials"][1]["findings"]), testing::Contains("long.not-read"));
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: camera 1 was not read on for"));
    EXPECT_EQ(report["trials"][2]["longRead"]["summary"]["device"], 0);
}

namespace {

TEST_F(ScriptRun, EveryDocumentSaysWhichMachineAndWhichOpenCv) {
    EXPECT_EQ(run({"--list", "--json"}, always), 0);
    const json report = json::parse(out.str());
    expectValidReport(out.str());
    EXPECT_FALSE(report["machine"]["hostName"].get<std::string>().empty());
    EXPECT_FALSE(report["machine"]["kernel"].get<std::string>().empty());
    // The final Z marks the time as UTC, so reports from machines in different time zones can be
    // compared.
    EXPECT_THAT(report["machine"]["time"].get<std::string>(),
                testing::MatchesRegex("20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T.*Z"));
    EXPECT_FALSE(report["opencv"]["version"].get<std::string>().empty());
    // The machine is named but not who ran the tool: the document must have no "user" key.
    EXPECT_EQ(report["machine"].count("user"), 0u);
}

TEST_F(ScriptRun, ACameraNamedByItsLinkIsTriedByItsNumberAndSaidSo) {
    EXPECT_EQ(run({"--device", "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0",
                   "--no-preview", "--json"},
                  always),
              0);
    EXPECT_EQ(trialDevice, 1);
    // The name is explained before the remarks of the trial, so the number they use is already
    // known. In the report this finding stands outside the trial, among the general ones.
    EXPECT_THAT(err.str(), testing::StartsWith(
                               "webcam-check: /dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-"
                               "index0 is camera 1 (/dev/video1)\n"));
    const json report = json::parse(out.str());
    expectValidReport(out.str());
    EXPECT_EQ(report["trial"]["device"], 1);
    EXPECT_EQ(report["findings"][0]["id"], "devices.named");
}

TEST_F(ScriptRun, ANameThatIsNoCameraIsBadUsageBeforeAnyCameraIsTouched) {
    EXPECT_EQ(run({"--device", "/dev/v4l/by-id/usb-gone", "--json"}, always), 2);
    EXPECT_EQ(trialsRun, 0);
    const json report = json::parse(out.str());
    expectValidReport(out.str());
    EXPECT_EQ(report["error"], "'/dev/v4l/by-id/usb-gone' does not exist");
    // One name that leads nowhere stops the whole run, although camera 0 beside it could have been
    // tried.
    EXPECT_EQ(run({"--device", "0,/dev/v4l/by-id/usb-gone"}, always), 2);
    EXPECT_EQ(trialsRun, 0);
    EXPECT_EQ(err.str(),
              "webcam-check: '/dev/v4l/by-id/usb-gone' does not exist (see webcam-check --help)\n");
}

TEST_F(ScriptRun, TheVerdictOnlyIsAskedOfTheTrial) {
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--verdict-only"}, always), 0);
    EXPECT_TRUE(trialOptions.verdictOnly);
    EXPECT_EQ(run({"--device", "0", "--no-preview"}, always), 0);
    // The second run shows that the option is off unless asked for; the trial's options are
    // replaced whole, so the true of the first run cannot linger.
    EXPECT_FALSE(trialOptions.verdictOnly);
}

TEST_F(ScriptRun, TheMetricsAreWrittenWholeBesideTheDocument) {
    const std::string file = (root / "shots/webcam.prom").string();
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json", "--metrics", file}, always), 0);
    std::ifstream in(file);
    const std::string metrics{std::istreambuf_iterator<char>(in), {}};
    // The line break in front ties the match to the start of a line, so a mention of the name
    // inside another line does not count.
    EXPECT_THAT(metrics, testing::HasSubstr("\nwebcam_check_camera_compatible{device=\"0\"} 1\n"));
    EXPECT_THAT(metrics,
                testing::HasSubstr("\nwebcam_check_camera_frames_read{device=\"0\"} 60\n"));
    EXPECT_THAT(metrics, testing::HasSubstr("\nwebcam_check_exit_status 0\n"));
    // Counts whatever lies in the folder. The metrics file is the one entry expected, so a second
    // would mean that something used while writing was left there.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(root / "shots")) files += entry.exists();
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
    const json report = json::parse(out.str());
    expectValidReport(out.str());
    // The metrics are written after the trial, so their finding comes last among the general ones.
    EXPECT_EQ(report["findings"].back()["id"], "metrics.written");
    EXPECT_EQ(
        run({"--device", "0", "--no-preview", "--metrics", (root / "nowhere/webcam.prom").string()},
            always),
        3);
    EXPECT_THAT(err.str(),
                testing::HasSubstr("webcam-check: the metrics could not be written to "));
}

TEST_F(ScriptRun, AtItsTimeLimitTheRunEndsWithWhatItHasAndItsOwnStatus) {
    // The camera hangs at its tenth frame until the limit has ended the run.
    std::promise<int> ended;
    std::shared_future<int> endedWith = ended.get_future().share();
    // In place of ending the process, the status is handed to the waiting camera and the test goes
    // on. A promise takes one value, so a second call would throw.
    leave = [&](int status) { ended.set_value(status); };
    // 50 ms, which the message below rounds to "0 s".
    limitSeconds = 0.05;
    const std::string file = (root / "shots/webcam.prom").string();
    const int status =
        run({"--device", "0", "--no-preview", "--json", "--metrics", file}, [&](int n) {
            // Holds the trial in its tenth read until `leave` was called, so the limit is sure to
            // pass during the trial. If it did not pass, the test would hang here rather than
            // fail.
            if (n == 10) endedWith.wait();
            return Read::Frame;
        });
    EXPECT_EQ(endedWith.get(), 6);
    // Once released, the camera goes on delivering and the run comes to its end. It must still
    // return the status of the limit, not the 0 of a trial that succeeded.
    EXPECT_EQ(status, 6);
    // One document, written at the limit: the devices and the limit's finding, no trial.
    const json report = json::parse(out.str());
    expectValidReport(out.str());
    EXPECT_FALSE(report.contains("trial"));
    // The metrics were asked for too and are written at the limit, after the limit's own finding,
    // with 6 as the exit status they record.
    EXPECT_EQ(idsOf(report["findings"]),
              (std::vector<std::string>{"run.time-limit", "metrics.written"}));
    EXPECT_EQ(report["findings"][0]["facts"]["stage"], "trial");
    EXPECT_THAT(err.str(), testing::HasSubstr("webcam-check: the run reached its time limit of "
                                              "0 s during the trial of camera 0 and ends"));
    std::ifstream in(file);
    const std::string metrics{std::istreambuf_iterator<char>(in), {}};
    EXPECT_THAT(metrics, testing::HasSubstr("\nwebcam_check_exit_status 6\n"));
}

TEST_F(ScriptRun, ARunWithinItsLimitEndsAsWithoutOne) {
    // A call would mean that the limit took effect although the trial had finished. With an hour
    // as the limit, the test also shows that the run returns when it is done and does not wait the
    // limit out.
    leave = [](int) { ADD_FAILURE() << "the limit passed"; };
    limitSeconds = 3600;
    EXPECT_EQ(run({"--device", "0", "--no-preview", "--json"}, always), 0);
    const json report = json::parse(out.str());
    EXPECT_TRUE(report["trial"]["compatible"]);
}

}  // namespace
