// Runs what the command line asked for and turns the outcome into an exit status.
#include "app/command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <opencv2/core/utility.hpp>
#include <opencv2/videoio/registry.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/dialogue.h"
#include "app/fleetRun.h"
#include "app/runLimit.h"
#include "capture/cameraPlatform.h"
#include "capture/python/pythonRun.h"
#include "devices/cameraIdentity.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/waiting.h"
#include "diagnosis/words/sentences.h"
#include "report/htmlReport.h"
#include "report/jsonReport.h"
#include "report/metrics.h"
#include "report/settingsTable.h"
#include "report/snapshot.h"

namespace {

int badUsage(std::ostream& err, const std::string& why) {
    writeDiagnostic(err, why + " (see webcam-check --help)");
    return BadUsage;
}

// The cameras that delivered their trial, to be read on for --duration, each in the mode it was
// read in.
std::vector<LongReadCamera> longReadCameras(const std::vector<TrialOutcome>& outcomes,
                                            const std::vector<std::optional<CameraMode>>& modes) {
    std::vector<LongReadCamera> cameras;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const TrialOutcome& outcome = outcomes[k];
        if (!outcome.compatible) continue;
        LongReadCamera camera;
        camera.deviceIndex = outcome.device;
        // The mode the trial read in, asked again: what the reads after the trial set may have
        // stayed with the device (DirectShow under wine keeps the last size asked).
        camera.mode = modes[k] ? *modes[k]
                               : CameraMode{outcome.taken.size, outcome.taken.fourcc,
                                            outcome.taken.fps, true};
        camera.backend = outcome.backend;
        camera.trialFps = outcome.readFps;
        camera.trialAgeMs = outcome.timing.medianAgeMs;
        camera.setFps = outcome.taken.fps;
        cameras.push_back(camera);
    }
    return cameras;
}

// Reads on the cameras of `outcomes` that delivered, for --duration, and puts what it met in
// their trials' reports; returns the exit status after it.
int readOnAfterTrial(const Arguments& arguments, const std::vector<TrialOutcome>& outcomes,
                     const std::vector<std::optional<CameraMode>>& modes, int status,
                     const LongReader& longRead, Facts& trials, std::ostream& err) {
    if (arguments.durationSeconds <= 0 || !longRead) return status;
    // A camera whose trial failed is not read on: said, so that a long read asked for is never
    // dropped without a word.
    for (const TrialOutcome& outcome : outcomes) {
        if (outcome.compatible) continue;
        Finding notRead{"long.not-read"};
        notRead.facts["device"] = outcome.device;
        notRead.facts["plannedSeconds"] = arguments.durationSeconds;
        notRead.facts["opened"] = outcome.opened;
        notRead.facts["framesRead"] = outcome.framesRead;
        writeFinding(err, notRead);
        for (Facts& trial : trials) {
            if (trial.value("device", -1) == outcome.device) {
                trial["findings"].push_back(findingReport(notRead));
            }
        }
    }
    const std::vector<LongReadCamera> cameras = longReadCameras(outcomes, modes);
    if (cameras.empty()) return status;
    const LongReadResult result = longRead(cameras, arguments.durationSeconds, arguments.json, err);
    // What was said of the long read as a whole (a kernel log it could not read) goes with each
    // camera's own findings.
    Findings noted;
    for (const Finding& note : result.notes) {
        if (note.id != "waiting") noted.push_back(note);
    }
    for (std::size_t k = 0; k < cameras.size() && k < result.records.size(); ++k) {
        Findings findings = noted;
        findings.insert(findings.end(), result.judged[k].begin(), result.judged[k].end());
        for (Facts& trial : trials) {
            if (trial.value("device", -1) != cameras[k].deviceIndex) continue;
            trial["longRead"] = longReadReport(result.records[k], findings, result.signal);
        }
    }
    return longReadStatus(status, result);
}

// Reads the camera of `outcome` at the pace of --work, when asked, and puts what it found in
// the trial's report; a camera whose trial failed is not read, which is said.
void readAtProgramPace(const Arguments& arguments, const TrialOutcome& outcome,
                       const std::optional<CameraMode>& mode, const FreshReader& fresh,
                       Facts& trial, std::ostream& err) {
    if (arguments.workSeconds <= 0 || !fresh) return;
    const double workMs = arguments.workSeconds * 1000;
    if (!outcome.compatible) {
        Finding notRead{"fresh.not-read"};
        notRead.facts["device"] = outcome.device;
        notRead.facts["workMs"] = workMs;
        notRead.facts["opened"] = outcome.opened;
        notRead.facts["framesRead"] = outcome.framesRead;
        writeFinding(err, notRead);
        trial["findings"].push_back(findingReport(notRead));
        return;
    }
    const Freshness read = fresh(outcome, mode, workMs,
                                 [&err](const Finding& finding) { writeFinding(err, finding); });
    trial["freshness"] = freshnessReport(read);
}

// Whether --report's file can be written, asked before any camera is: the file is created
// and, when it was not there before, taken away again.
std::optional<Finding> reportFileProblem(const std::string& file) {
    std::error_code error;
    const bool existed = std::filesystem::exists(file, error);
    FileWritten tried = writeReport(file, {});
    if (tried.written) {
        if (!existed) std::filesystem::remove(file, error);
        return std::nullopt;
    }
    tried.finding.facts["beforeTrial"] = true;
    return tried.finding;
}

Details machineDetails() {
    std::string backends;
    for (const cv::VideoCaptureAPIs api : cv::videoio_registry::getCameraBackends()) {
        backends += (backends.empty() ? "" : ", ") + cv::videoio_registry::getBackendName(api);
    }
    return {{"system", systemDescription()},
            {"OpenCV", cv::getVersionString()},
            {"its camera back ends", backends}};
}

// The page's part of a camera, its node, driver and bus read as the trial ended, before a long
// read in which the camera may go away or come back under another number; none without --report.
std::vector<TrialPage> trialPages(const Arguments& arguments,
                                  const std::vector<TrialOutcome>& outcomes) {
    std::vector<TrialPage> pages;
    if (arguments.report.empty()) return pages;
    for (const TrialOutcome& outcome : outcomes) {
        pages.push_back({outcome.device, cameraDetails(outcome.device), outcome.lastFrame,
                         outcome.frames, outcome.ownFrame});
    }
    return pages;
}

// Writes the page --report asked for, made by `makePage` only then, tells it, and puts the
// finding in the report; the exit status after it: one that said the camera delivered says now
// that the file was not written.
int writeAskedReport(const std::string& file, const std::function<ReportPage()>& makePage,
                     int status, Facts& report, std::ostream& err) {
    if (file.empty()) return status;
    ReportPage page = makePage();
    page.report = report;
    page.machine = machineDetails();
    page.exitStatus = status;
    const FileWritten written = writeReport(file, htmlReport(page));
    writeFinding(err, written.finding);
    report["findings"].push_back(findingReport(written.finding));
    if (!written.written && status == Compatible) return NoSnapshot;
    return status;
}

// One run of a command: what it was asked, the world it reads, the devices it found and the
// report it makes, and the bound on it.
struct Run {
    const Arguments& arguments;
    std::ostream& out;
    std::ostream& err;
    const CommandWorld& world;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::time_t startedAt = std::time(nullptr);
    DeviceList devices{};
    Facts report = Facts::object();
    RunLimit limit{};
    Facts progress = Facts::object();  // what the time limit writes: the report at the last step
    std::string stage = "trial";
};

void tell(Run& run, const Finding& finding) {
    writeFinding(run.err, finding);
    run.report["findings"].push_back(findingReport(finding));
}

// The metrics and, with --json, the document, of the run as it ended or as it stood at its time
// limit; the exit status after them.
int finish(Run& run, Facts& document, int status) {
    if (!run.arguments.metrics.empty()) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
        const FileWritten written = writeMetricsFile(
            run.arguments.metrics,
            metricsText(document, status, static_cast<double>(run.startedAt), seconds));
        writeFinding(run.err, written.finding);
        document["findings"].push_back(findingReport(written.finding));
        if (!written.written && status == Compatible) status = NoSnapshot;
    }
    if (run.arguments.json) run.out << jsonText(document) << std::flush;
    return status;
}

// Every end of a run from the list on: the report, bad usage in its "error".
int ending(Run& run, int status) {
    if (!endBeforeLimit(run.limit)) return TimeLimitReached;
    return finish(run, run.report, status);
}

int usageError(Run& run, const std::string& why) {
    run.report["error"] = why;
    return ending(run, badUsage(run.err, why));
}

// Once --time-limit passes, what the run has is written and the process ends.
void startTimeLimit(Run& run) {
    if (run.arguments.timeLimitSeconds <= 0) return;
    const double left =
        run.arguments.timeLimitSeconds -
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
    startRunLimit(run.limit, std::max(0.0, left), [&run] {
        Finding reached{"run.time-limit"};
        reached.facts["limitSeconds"] = run.arguments.timeLimitSeconds;
        reached.facts["stage"] = run.stage;
        reached.facts["device"] = run.arguments.device;
        writeFinding(run.err, reached);
        run.progress["findings"].push_back(findingReport(reached));
        finish(run, run.progress, TimeLimitReached);
        run.out.flush();
        run.err.flush();
        if (run.world.leave) {
            run.world.leave(TimeLimitReached);
        } else {
            std::_Exit(TimeLimitReached);
        }
    });
}

// The report as it stands is what the time limit writes from here on.
void stepDone(Run& run, const char* nextStage) {
    underLimit(run.limit, [&] {
        run.progress = run.report;
        run.stage = nextStage;
    });
}

// What is wrong with the line once the devices are known, said before any camera is opened;
// none when the cameras may be read. A number beyond an empty list is no bad usage: no camera
// could be opened.
std::optional<int> checkBeforeCameras(Run& run) {
    const Arguments& arguments = run.arguments;
    if (!arguments.snapshot.empty()) {
        if (const std::optional<std::string> problem = snapshotPathProblem(arguments.snapshot)) {
            return usageError(run, *problem);
        }
    }
    const auto notInList = std::find_if(
        arguments.devices.begin(), arguments.devices.end(),
        [&](int device) { return device >= static_cast<long long>(run.devices.size()); });
    std::optional<Finding> notListed;
    if (notInList != arguments.devices.end()) {
        notListed = Finding{"devices.not-in-list"};
        notListed->facts["device"] =
            arguments.deviceTexts[static_cast<std::size_t>(notInList - arguments.devices.begin())];
        notListed->facts["devices"] = run.devices.size();
        if (!run.devices.empty()) return usageError(run, sentenceOf(*notListed));
    }
    if (!arguments.python.empty() && run.world.pythonCheck) {
        // A program there that does not answer is waited for up to its bound: said first.
        std::error_code missing;
        if (std::filesystem::exists(arguments.python, missing)) {
            Finding asking = waitingFor("python-check",
                                        arguments.devices.empty() ? 0 : arguments.devices.front(),
                                        pythonCheckSeconds);
            asking.facts["path"] = arguments.python;
            writeDiagnostic(run.err, sentenceOf(asking));
        }
        if (const std::optional<std::string> why = run.world.pythonCheck(arguments.python)) {
            return usageError(run,
                              "'" + arguments.python + "' is not a Python interpreter: " + *why);
        }
    }
    // The report's file is asked first, whatever follows: with a camera or without one.
    if (!arguments.report.empty()) {
        if (const std::optional<Finding> problem = reportFileProblem(arguments.report)) {
            tell(run, *problem);
            return ending(run, NoSnapshot);
        }
    }
    if (notListed) {
        tell(run, *notListed);
        return ending(run, NotCompatible);
    }
    return std::nullopt;
}

int listCommand(Run& run) {
    if (!run.arguments.json) writeDeviceLines(run.out, run.devices);
    return ending(run, Compatible);
}

int controlsCommand(Run& run) {
    const Arguments& arguments = run.arguments;
    const CameraSettings read = run.world.settings(
        arguments.device, [&](const Finding& finding) { writeFinding(run.err, finding); });
    run.report["controls"] = settingsReport(arguments.device, read);
    int status = Compatible;
    if (!read.opened) {
        Finding closed{"controls.not-opened"};
        closed.facts["device"] = arguments.device;
        tell(run, closed);
        status = NotCompatible;
    } else if (!arguments.json) {
        writeSettingsTable(run.out, arguments.device, read);
    }
    const auto page = [&] {
        ReportPage settingsPage;
        settingsPage.controlsCamera = cameraDetails(arguments.device);
        settingsPage.settingsTable = settingsTable(read);
        settingsPage.settings = read.pictures;
        return settingsPage;
    };
    return ending(run, writeAskedReport(arguments.report, page, status, run.report, run.err));
}

// The exit status of trials: 0 when each delivered, in the mode asked where one was.
int trialsStatus(const std::vector<TrialOutcome>& outcomes) {
    int status = Compatible;
    for (const TrialOutcome& outcome : outcomes) {
        if (!outcome.compatible) status = NotCompatible;
        if (status == Compatible && outcome.modeTaken == false) status = ModeNotTaken;
    }
    return status;
}

Preview previewAsked(const Arguments& arguments) {
    return arguments.preview ? Preview::Window : Preview::Declined;
}

int togetherCommand(Run& run, std::ostream& dialogue) {
    const Arguments& arguments = run.arguments;
    std::vector<std::string> listings;
    std::vector<std::optional<CameraMode>> modes;
    for (std::size_t k = 0; k < arguments.devices.size(); ++k) {
        std::ostringstream line;
        writeDeviceLine(line, run.devices, arguments.devices[k]);
        listings.push_back(line.str().substr(0, line.str().size() - 1));
        if (arguments.modes.size() == 1)
            modes.emplace_back(arguments.modes.front());
        else if (!arguments.modes.empty())
            modes.emplace_back(arguments.modes[k]);
        else
            modes.emplace_back();
    }
    const std::vector<TrialOutcome> outcomes = run.world.together(
        arguments.devices, listings, modes, previewAsked(arguments), dialogue, run.err);
    int status = trialsStatus(outcomes);
    addTrialsReport(run.report, outcomes);
    stepDone(run, "after-verdict");
    const std::vector<TrialPage> shown = trialPages(arguments, outcomes);
    status = readOnAfterTrial(arguments, outcomes, modes, status, run.world.longRead,
                              run.report["trials"], run.err);
    const auto page = [&] {
        ReportPage trialsPage;
        trialsPage.trials = shown;
        return trialsPage;
    };
    return ending(run, writeAskedReport(arguments.report, page, status, run.report, run.err));
}

TrialOptions trialOptions(const Arguments& arguments) {
    TrialOptions options{previewAsked(arguments), false};
    options.verdictOnly = arguments.verdictOnly;
    if (!arguments.modes.empty()) options.mode = arguments.modes.front();
    // The interpreter is run from a folder of the tool's own: its path must not depend on ours.
    if (!arguments.python.empty()) {
        std::error_code error;
        options.python =
            std::filesystem::absolute(arguments.python, error).lexically_normal().string();
    }
    return options;
}

int trialCommand(Run& run) {
    const Arguments& arguments = run.arguments;
    // With --json, standard output holds the document alone.
    std::ostringstream unused;
    std::ostream& dialogue = arguments.json ? unused : run.out;
    if (arguments.devices.size() > 1) return togetherCommand(run, dialogue);
    stepDone(run, "trial");
    const TrialOptions options = trialOptions(arguments);
    TrialOutcome outcome = run.world.trial(arguments.device, options, dialogue, run.err);
    outcome.device = arguments.device;
    int status = trialsStatus({outcome});
    if (!arguments.snapshot.empty()) {
        FileWritten snapshot = writeSnapshot(arguments.snapshot, outcome.lastFrame);
        writeFinding(run.err, snapshot.finding);
        if (!snapshot.written && status == Compatible) status = NoSnapshot;
        outcome.findings.push_back(std::move(snapshot.finding));
    }
    addTrialReport(run.report, arguments.device, outcome);
    stepDone(run, "after-verdict");
    readAtProgramPace(arguments, outcome, options.mode, run.world.fresh, run.report["trial"],
                      run.err);
    Facts trials = Facts::array({run.report["trial"]});
    const std::vector<TrialPage> shown = trialPages(arguments, {outcome});
    status = readOnAfterTrial(arguments, {outcome}, {options.mode}, status, run.world.longRead,
                              trials, run.err);
    run.report["trial"] = trials[0];
    const auto page = [&] {
        ReportPage single;
        single.trials = shown;
        return single;
    };
    return ending(run, writeAskedReport(arguments.report, page, status, run.report, run.err));
}

// The commands that read the devices, each with the function that runs it.
struct CommandRow {
    Command command;
    int (*runs)(Run&);
};

const CommandRow commands[] = {
    {Command::List, listCommand},
    {Command::Controls, controlsCommand},
    {Command::Trial, trialCommand},
};

// Help and version, and bad usage without --json, need no device: their status, or none.
std::optional<int> runWithoutDevices(const Arguments& arguments, std::ostream& out,
                                     std::ostream& err) {
    switch (arguments.command) {
        case Command::BadUsage:
            // With --json, the document that says so is written once the devices were looked for.
            if (!arguments.json) return badUsage(err, arguments.error);
            return std::nullopt;
        case Command::Help:
            out << helpText() << std::flush;
            return Compatible;
        case Command::Version:
            out << versionText() << std::flush;
            return Compatible;
        default:
            return std::nullopt;
    }
}

}  // namespace

int runCommand(const Arguments& given, std::ostream& out, std::ostream& err,
               const CommandWorld& world) {
    if (given.command == Command::Fleet) return runFleet(given, out, err);
    Findings named;
    const Arguments arguments = resolveCameraNames(
        given, world.resolve ? world.resolve : CameraResolver(resolveCameraName), &named);
    if (const std::optional<int> status = runWithoutDevices(arguments, out, err)) return *status;
    Run run{arguments, out, err, world};
    Findings listing;
    run.devices = discoverDevices(world.discover, err, &listing, world.whyNone, world.notes);
    run.report =
        deviceReport(run.devices, listing, world.kinds ? world.kinds() : std::vector<CameraKind>{});
    for (const Finding& name : named) tell(run, name);
    run.progress = run.report;
    startTimeLimit(run);
    if (arguments.command == Command::BadUsage) return usageError(run, arguments.error);
    if (arguments.command != Command::List) {
        if (const std::optional<int> status = checkBeforeCameras(run)) return *status;
    }
    for (const CommandRow& row : commands) {
        if (row.command == arguments.command) return row.runs(run);
    }
    return ending(run, BadUsage);  // never: the command line names no other command here
}
