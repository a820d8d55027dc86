// Runs the long read with the machine's kernel log and signals, and writes what it finds.
#include "app/longReadRun.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "capture/cameraPlatform.h"
#include "capture/deadline.h"
#include "capture/longRead/stopSignals.h"
#include "devices/cameraIdentity.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/kernelLog.h"
#include "diagnosis/openFailure.h"
#include "diagnosis/waiting.h"
#include "diagnosis/words/longReadSentences.h"
#include "diagnosis/words/sentences.h"
#include "report/exitStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

// A terminal's progress line is written over this often; elsewhere a line goes out a minute.
constexpr std::chrono::milliseconds terminalEvery{250};
constexpr std::chrono::seconds plainEvery{60};
// Opening the camera by its link reads one frame: it may wait for the camera as long as a read.
constexpr std::chrono::seconds pathProofLimit{15};
// Goes back to the line's start and clears it.
const char* const clearLine = "\r\x1b[K";

std::string diagnosticLine(const std::string& sentence) {
    std::ostringstream line;
    writeDiagnostic(line, sentence);
    return line.str();
}

Facts progressFacts(const LongReadProgress& progress) {
    Facts facts = Facts::object();
    facts["device"] = progress.device;
    facts["elapsedSeconds"] = progress.elapsedSeconds;
    facts["totalSeconds"] = progress.totalSeconds;
    facts["frames"] = progress.frames;
    facts["recentFps"] = progress.recentFps;
    facts["events"] = progress.events;
    facts["silent"] = progress.silent;
    facts["gone"] = progress.gone;
    facts["sinceFrameSeconds"] = progress.sinceFrameSeconds;
    return facts;
}

// Whether OpenCV read the camera by the first of `paths`, within a bound; none when it did not
// answer in time or there is no path.
std::optional<bool> proveByPath(const std::vector<std::string>& paths) {
    if (paths.empty()) return std::nullopt;
    auto opened = std::make_shared<bool>(false);
    const std::string path = paths.front();
    if (!finishWithin(pathProofLimit,
                      [opened, path] { onCameraThread([&] { *opened = opensByPath(path); }); })) {
        return std::nullopt;
    }
    return *opened;
}

}  // namespace

std::string fittedProgressLine(const std::vector<Facts>& progress, std::optional<int> columns) {
    const auto line = [&](bool brief) {
        std::string text = diagnosticLine(longReadSentences::progressLine(progress, brief));
        text.pop_back();
        return text;
    };
    std::string text = line(false);
    if (!columns) return text;
    // The last column is left free: a terminal that wraps on it would start a line below.
    const std::size_t room = static_cast<std::size_t>(std::max(*columns - 1, 1));
    if (text.size() <= room) return text;
    text = line(true);
    if (text.size() > room) text.resize(room);
    return text;
}

bool progressWanted(const std::vector<LongReadProgress>& progress, bool terminal) {
    if (terminal) return true;
    return !std::all_of(progress.begin(), progress.end(), [](const LongReadProgress& camera) {
        return camera.finished || camera.elapsedSeconds >= camera.totalSeconds;
    });
}

LongReadResult readCamerasOn(const std::vector<LongReadCamera>& cameras, double seconds,
                             bool progressOnlyOnTerminal, std::ostream& err) {
    LongReadResult result;
    const auto say = [&](const Finding& finding, Findings& kept) {
        writeFinding(err, finding);
        kept.push_back(finding);
    };
    watchStopSignals();
    Finding starting = waitingFor("long-read", cameras.front().deviceIndex, seconds);
    if (cameras.size() > 1) {
        starting.facts["cameras"] = Facts::array();
        for (const LongReadCamera& camera : cameras)
            starting.facts["cameras"].push_back(camera.deviceIndex);
    }
    say(starting, result.notes);
    KernelLog log = openKernelLog();
    if (!log.problem.empty()) {
        Finding unreadable{"long.no-kernel-log"};
        unreadable.facts["problem"] = log.problem;
        say(unreadable, result.notes);
    }
    std::vector<std::vector<std::string>> names;
    for (const LongReadCamera& camera : cameras) names.push_back(kernelNamesOf(camera.deviceIndex));

    const bool terminal = standardErrorIsTerminal();
    const bool showProgress = terminal || !progressOnlyOnTerminal;
    Clock::time_point lastProgress = Clock::now();
    bool progressShown = false;
    LongReadWatch watch;
    watch.line = [&, terminal](std::size_t, const Finding& finding) {
        std::string text = terminal && progressShown ? clearLine : "";
        progressShown = false;
        return text + diagnosticLine(sentenceOf(finding));
    };
    watch.progress = [&](const std::vector<LongReadProgress>& progress,
                         std::optional<int> columns) -> std::string {
        if (!showProgress || !progressWanted(progress, terminal)) return {};
        const Clock::time_point now = Clock::now();
        if (now - lastProgress < (terminal ? Clock::duration(terminalEvery) : plainEvery))
            return {};
        lastProgress = now;
        std::vector<Facts> facts;
        for (const LongReadProgress& camera : progress) facts.push_back(progressFacts(camera));
        if (!terminal) return diagnosticLine(longReadSentences::progressLine(facts));
        progressShown = true;
        // No line end: the next one writes over it. Fitted to the terminal's width as it is
        // now, so that it never wraps and leaves a copy behind.
        return clearLine + fittedProgressLine(facts, columns);
    };
    watch.everyTurn = [&] {
        readKernelLog(log);
        forgetOldKernelLines(log, std::chrono::duration_cast<std::chrono::microseconds>(
                                      Clock::now().time_since_epoch()));
    };
    // The long read's moments are seconds on the same steady clock.
    watch.kernelLines = [&](std::size_t k, double from, double to) {
        const auto moment = [](double seconds) {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::duration<double>(seconds));
        };
        return linesAbout(log.lines, names[k], moment(from), moment(to));
    };
    LongReadLimits limits;
    limits.seconds = seconds;
    result.records = runLongRead(cameras, limits, cameraWorld(), watch);
    if (progressShown) err << clearLine << std::flush;
    closeKernelLog(log);

    for (const LongReadRecord& record : result.records) {
        std::vector<std::string> paths;
        std::optional<bool> openedByPath;
        std::map<long, std::string> holders;
        if (record.cameBackAs) {
            paths = persistentCameraPaths(*record.cameBackAs);
            openedByPath = proveByPath(paths);
            // What keeps its old number taken, where a program does.
            holders = programsHolding(record.device);
        }
        Findings judged;
        for (const Finding& finding : judgeLongRead(record, paths, openedByPath, holders)) {
            say(finding, judged);
        }
        result.judged.push_back(std::move(judged));
    }
    result.signal = stopSignal();
    unwatchStopSignals();
    return result;
}

int longReadStatus(int status, const LongReadResult& result) {
    if (result.signal != 0) return 128 + result.signal;
    if (status != Compatible) return status;
    for (const LongReadRecord& record : result.records) {
        if (eventful(record)) return LongReadEvents;
    }
    return status;
}
