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
        camera.trialAgeMs = outcome.typicalAgeMs;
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
    Finding problem = writeReport(file, {});
    if (problem.id == "report.written") {
        if (!existed) std::filesystem::remove(file, error);
        return std::nullopt;
    }
    problem.facts["beforeTrial"] = true;
    return problem;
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
    const Finding written = writeReport(file, htmlReport(page));
    writeFinding(err, written);
    report["findings"].push_back(findingReport(written));
    if (written.id != "report.written" && status == Compatible) return NoSnapshot;
    return status;
}

}  // namespace

int runCommand(const Arguments& given, std::ostream& out, std::ostream& err,
               const std::function<DeviceList()>& discover, const TrialRunner& trial,
               const WhyNoCamera& whyNone, const SettingsReader& settings,
               const TogetherRunner& together, const ListingNotes& notes,
               const LongReader& longRead, const FreshReader& fresh, const PythonCheck& pythonCheck,
               const KindsReader& kinds, const CameraResolver& resolve, const Leave& leave) {
    const auto started = std::chrono::steady_clock::now();
    const std::time_t startedAt = std::time(nullptr);
    if (given.command == Command::Fleet) return runFleet(given, out, err);
    Findings named;
    const Arguments arguments =
        resolveCameraNames(given, resolve ? resolve : CameraResolver(resolveCameraName), &named);
    switch (arguments.command) {
        case Command::BadUsage:
            if (!arguments.json) return badUsage(err, arguments.error);
            break;  // the document that says so is written once the devices were looked for
        case Command::Help:
            out << helpText() << std::flush;
            return 0;
        case Command::Version:
            out << versionText() << std::flush;
            return 0;
        default:
            break;
    }
    Findings listing;
    const DeviceList devices = discoverDevices(discover, err, &listing, whyNone, notes);
    Facts report = deviceReport(devices, listing, kinds ? kinds() : std::vector<CameraKind>{});
    for (const Finding& name : named) {
        writeFinding(err, name);
        report["findings"].push_back(findingReport(name));
    }
    // The metrics and, with --json, the document, of the run as it ended or as it stood at its
    // time limit.
    const auto finish = [&](Facts& document, int status) {
        if (!arguments.metrics.empty()) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const Finding written = writeMetricsFile(
                arguments.metrics,
                metricsText(document, status, static_cast<double>(startedAt), seconds));
            writeFinding(err, written);
            document["findings"].push_back(findingReport(written));
            if (written.id != "metrics.written" && status == Compatible) status = NoSnapshot;
        }
        if (arguments.json) out << jsonText(document) << std::flush;
        return status;
    };
    RunLimit limit;
    Facts progress = report;  // what the time limit writes: the report at the last step done
    std::string stage = "trial";
    if (arguments.timeLimitSeconds > 0) {
        const double left =
            arguments.timeLimitSeconds -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        startRunLimit(limit, std::max(0.0, left), [&] {
            Finding reached{"run.time-limit"};
            reached.facts["limitSeconds"] = arguments.timeLimitSeconds;
            reached.facts["stage"] = stage;
            reached.facts["device"] = arguments.device;
            writeFinding(err, reached);
            progress["findings"].push_back(findingReport(reached));
            finish(progress, TimeLimitReached);
            out.flush();
            err.flush();
            if (leave) {
                leave(TimeLimitReached);
            } else {
                std::_Exit(TimeLimitReached);
            }
        });
    }
    // The report as it stands is what the time limit writes from here on.
    const auto stepDone = [&](const char* nextStage) {
        underLimit(limit, [&] {
            progress = report;
            stage = nextStage;
        });
    };
    // With --json every end from here on writes the report, bad usage in its "error".
    const auto ending = [&](int status) {
        if (!endBeforeLimit(limit)) return static_cast<int>(TimeLimitReached);
        return finish(report, status);
    };
    const auto usageError = [&](const std::string& why) {
        report["error"] = why;
        return ending(badUsage(err, why));
    };
    if (arguments.command == Command::BadUsage) return usageError(arguments.error);
    if (arguments.command == Command::List) {
        if (!arguments.json) writeDeviceLines(out, devices);
        return ending(0);
    }
    if (!arguments.snapshot.empty()) {
        if (const std::optional<std::string> problem = snapshotPathProblem(arguments.snapshot)) {
            return usageError(*problem);
        }
    }
    const auto notInList =
        std::find_if(arguments.devices.begin(), arguments.devices.end(),
                     [&](int device) { return device >= static_cast<long long>(devices.size()); });
    std::optional<Finding> notListed;
    if (notInList != arguments.devices.end()) {
        notListed = Finding{"devices.not-in-list"};
        notListed->facts["device"] =
            arguments.deviceTexts[static_cast<std::size_t>(notInList - arguments.devices.begin())];
        notListed->facts["devices"] = devices.size();
        if (!devices.empty()) return usageError(sentenceOf(*notListed));
    }
    if (!arguments.python.empty() && pythonCheck) {
        // A program there that does not answer is waited for up to its bound: said first.
        std::error_code missing;
        if (std::filesystem::exists(arguments.python, missing)) {
            Finding asking = waitingFor("python-check",
                                        arguments.devices.empty() ? 0 : arguments.devices.front(),
                                        pythonCheckSeconds);
            asking.facts["path"] = arguments.python;
            writeDiagnostic(err, sentenceOf(asking));
        }
        if (const std::optional<std::string> why = pythonCheck(arguments.python)) {
            return usageError("'" + arguments.python + "' is not a Python interpreter: " + *why);
        }
    }
    // The report's file is asked first, whatever follows: with a camera or without one.
    if (!arguments.report.empty()) {
        if (const std::optional<Finding> problem = reportFileProblem(arguments.report)) {
            writeFinding(err, *problem);
            report["findings"].push_back(findingReport(*problem));
            return ending(NoSnapshot);
        }
    }
    if (notListed) {
        // With no device at all, nothing the user typed was wrong: no camera could be opened.
        writeFinding(err, *notListed);
        report["findings"].push_back(findingReport(*notListed));
        return ending(NotCompatible);
    }
    if (arguments.command == Command::Controls) {
        const CameraSettings read =
            settings(arguments.device, [&](const Finding& finding) { writeFinding(err, finding); });
        report["controls"] = settingsReport(arguments.device, read);
        int status = 0;
        if (!read.opened) {
            Finding closed{"controls.not-opened"};
            closed.facts["device"] = arguments.device;
            writeFinding(err, closed);
            report["findings"].push_back(findingReport(closed));
            status = NotCompatible;
        } else if (!arguments.json) {
            writeSettingsTable(out, arguments.device, read);
        }
        const auto page = [&] {
            ReportPage settingsPage;
            settingsPage.controlsCamera = cameraDetails(arguments.device);
            settingsPage.settingsTable = settingsTable(read);
            settingsPage.settings = read.pictures;
            return settingsPage;
        };
        return ending(writeAskedReport(arguments.report, page, status, report, err));
    }
    // With --json, standard output holds the document alone.
    std::ostringstream unused;
    std::ostream& dialogue = arguments.json ? unused : out;
    const Preview preview = arguments.preview ? Preview::Window : Preview::Declined;
    if (arguments.devices.size() > 1) {
        std::vector<std::string> listings;
        std::vector<std::optional<CameraMode>> modes;
        for (std::size_t k = 0; k < arguments.devices.size(); ++k) {
            std::ostringstream line;
            writeDeviceLine(line, devices, arguments.devices[k]);
            listings.push_back(line.str().substr(0, line.str().size() - 1));
            if (arguments.modes.size() == 1)
                modes.emplace_back(arguments.modes.front());
            else if (!arguments.modes.empty())
                modes.emplace_back(arguments.modes[k]);
            else
                modes.emplace_back();
        }
        const std::vector<TrialOutcome> outcomes =
            together(arguments.devices, listings, modes, preview, dialogue, err);
        int status = Compatible;
        for (const TrialOutcome& outcome : outcomes) {
            if (!outcome.compatible) status = NotCompatible;
            if (status == Compatible && outcome.modeTaken == false) status = ModeNotTaken;
        }
        addTrialsReport(report, outcomes);
        stepDone("after-verdict");
        const std::vector<TrialPage> shown = trialPages(arguments, outcomes);
        status =
            readOnAfterTrial(arguments, outcomes, modes, status, longRead, report["trials"], err);
        const auto page = [&] {
            ReportPage trialsPage;
            trialsPage.trials = shown;
            return trialsPage;
        };
        return ending(writeAskedReport(arguments.report, page, status, report, err));
    }
    stepDone("trial");
    TrialOptions options{preview, false};
    options.verdictOnly = arguments.verdictOnly;
    if (!arguments.modes.empty()) options.mode = arguments.modes.front();
    // The interpreter is run from a folder of the tool's own: its path must not depend on ours.
    if (!arguments.python.empty()) {
        std::error_code error;
        options.python =
            std::filesystem::absolute(arguments.python, error).lexically_normal().string();
    }
    TrialOutcome outcome = trial(arguments.device, options, dialogue, err);
    outcome.device = arguments.device;
    int status = outcome.compatible ? Compatible : NotCompatible;
    if (status == Compatible && outcome.modeTaken == false) status = ModeNotTaken;
    if (!arguments.snapshot.empty()) {
        Finding snapshot = writeSnapshot(arguments.snapshot, outcome.lastFrame);
        writeFinding(err, snapshot);
        if (snapshot.id != "snapshot.written" && status == Compatible) status = NoSnapshot;
        outcome.findings.push_back(std::move(snapshot));
    }
    addTrialReport(report, arguments.device, outcome);
    stepDone("after-verdict");
    readAtProgramPace(arguments, outcome, options.mode, fresh, report["trial"], err);
    Facts trials = Facts::array({report["trial"]});
    const std::vector<TrialPage> shown = trialPages(arguments, {outcome});
    status = readOnAfterTrial(arguments, {outcome}, {options.mode}, status, longRead, trials, err);
    report["trial"] = trials[0];
    const auto page = [&] {
        ReportPage single;
        single.trials = shown;
        return single;
    };
    return ending(writeAskedReport(arguments.report, page, status, report, err));
}
