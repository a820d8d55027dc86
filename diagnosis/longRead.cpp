// Judges a long read from its record: the summary, and the lines a program needs for what
// happened, each only where the long read tried it on this camera.
#include "diagnosis/longRead.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "diagnosis/median.h"
#include "diagnosis/programLines.h"

namespace {

// OpenCV 4.6's V4L2 back end waits this long for a frame unless told otherwise.
constexpr int defaultSelectTimeout = 10;
// A failed read that waited at least this long gave up its wait for a frame.
constexpr double waitedOut = 0.9;

// The lines that set how long OpenCV's V4L2 back end waits for a frame, `variable`, to 2 s.
Facts waitBoundLines(const std::string& variable) {
    return {programLines("C++", "setenv(\"" + variable + "\", \"2\", 1);"),
            programLines("Python", "os.environ[\"" + variable + "\"] = \"2\"")};
}

// The lines that read on past a failed read, counting the failures in a row.
Facts retryLines() {
    return {
        programLines("C++", "failures = camera.read(frame) ? 0 : failures + 1;"),
        programLines("Python", "ok, frame = camera.read(); failures = 0 if ok else failures + 1")};
}

// The lines that open camera `device` through `backend` again, every half second until it opens.
Facts reopenLines(int device, const std::string& backend) {
    const std::string opened = std::to_string(device);
    return {
        programLines("C++", "while (!camera.open(" + opened + ", cv::CAP_" + backend +
                                ")) std::this_thread::sleep_for(std::chrono::milliseconds(500));"),
        programLines("Python", "while not camera.open(" + opened + ", cv2.CAP_" + backend +
                                   "): time.sleep(0.5)")};
}

int countOf(const LongReadRecord& record, const char* id) {
    return static_cast<int>(std::count_if(record.events.begin(), record.events.end(),
                                          [id](const Finding& event) { return event.id == id; }));
}

double ageAt(const LongReadRecord& record, bool start) {
    const auto told = [](const RateInterval& interval) { return interval.medianAgeMs >= 0; };
    if (start) {
        const auto first = std::find_if(record.intervals.begin(), record.intervals.end(), told);
        return first == record.intervals.end() ? -1 : first->medianAgeMs;
    }
    const auto last = std::find_if(record.intervals.rbegin(), record.intervals.rend(), told);
    return last == record.intervals.rend() ? -1 : last->medianAgeMs;
}

// The first event that ended as `ended` says ("retried", "reopened"), or an absence the camera
// came back from when `ended` is "back".
const Finding* firstEnded(const LongReadRecord& record, const std::string& ended) {
    for (const Finding& event : record.events) {
        if (ended == "back" && event.id == "long.gone" && event.facts.value("back", false)) {
            return &event;
        }
        if (event.id == "long.stall" && event.facts.value("ended", std::string()) == ended) {
            return &event;
        }
    }
    return nullptr;
}

}  // namespace

double stallThreshold(double fps) { return fps > 0 ? std::max(1.0, 4.0 / fps) : 1.0; }

std::vector<std::optional<double>> deliveringRates(const LongReadRecord& record) {
    std::vector<std::optional<double>> rates;
    for (const RateInterval& interval : record.intervals) {
        const double end = interval.atSeconds + interval.seconds;
        double away = 0;
        for (const Finding& event : record.events) {
            if (event.id != "long.stall" && event.id != "long.gone" && event.id != "long.lost")
                continue;
            const double at = event.facts.value("at", 0.0);
            const double to = at + event.facts.value("seconds", 0.0);
            away += std::max(0.0, std::min(end, to) - std::max(interval.atSeconds, at));
        }
        const double delivering = interval.seconds - away;
        if (away > 0 && delivering <= 0.5) {
            rates.emplace_back();
        } else {
            rates.emplace_back(delivering > 0 ? static_cast<double>(interval.frames) / delivering
                                              : 0.0);
        }
    }
    return rates;
}

std::vector<double> ratesPerMinute(const LongReadRecord& record) {
    // Whole minutes; a rest shorter than a minute joins the last one, so that no part-minute
    // stands as a minute of its own.
    std::vector<std::pair<double, double>> minutes;  // frames and seconds
    double frames = 0;
    double seconds = 0;
    for (const RateInterval& interval : record.intervals) {
        frames += static_cast<double>(interval.frames);
        seconds += interval.seconds;
        if (seconds >= 60 - 1e-9) {
            minutes.emplace_back(frames, seconds);
            frames = seconds = 0;
        }
    }
    if (seconds > 0) {
        if (minutes.empty()) minutes.emplace_back(0, 0);
        minutes.back().first += frames;
        minutes.back().second += seconds;
    }
    std::vector<double> rates;
    for (const auto& [minuteFrames, minuteSeconds] : minutes) {
        rates.push_back(minuteFrames / minuteSeconds);
    }
    return rates;
}

bool eventful(const LongReadRecord& record) { return !record.events.empty(); }

Facts longReadSummary(const LongReadRecord& record) {
    Facts summary = Facts::object();
    summary["device"] = record.device;
    summary["seconds"] = record.seconds;
    summary["plannedSeconds"] = record.plannedSeconds;
    summary["stopped"] = record.stopped;
    summary["frames"] = record.frames;
    summary["deliveringShare"] =
        record.seconds > 0 ? std::clamp(1 - record.awaySeconds / record.seconds, 0.0, 1.0) : 0.0;
    double longest = 0;
    for (const Finding& event : record.events) {
        if (event.id == "long.stall")
            longest = std::max(longest, event.facts.value("seconds", 0.0));
    }
    summary["stalls"] = countOf(record, "long.stall");
    summary["longestStallSeconds"] = longest;
    int back = 0;
    for (const Finding& event : record.events) {
        if (event.id == "long.gone" && event.facts.value("back", false)) ++back;
    }
    summary["gone"] = countOf(record, "long.gone") + countOf(record, "long.lost");
    summary["back"] = back;
    summary["slow"] = countOf(record, "long.slow");
    summary["aged"] = countOf(record, "long.aged");
    std::vector<double> rates = ratesPerMinute(record);
    std::sort(rates.begin(), rates.end());
    if (!rates.empty()) {
        summary["fpsPerMinute"] = {{"lowest", rates.front()},
                                   {"median", median(rates)},
                                   {"highest", rates.back()},
                                   {"minutes", rates.size()}};
    }
    summary["trialFps"] = record.trialFps;
    if (record.setFps > 0) {
        // Frames the camera made at the rate it was set to while it delivered, and never gave.
        const double expected = std::max(0.0, record.seconds - record.awaySeconds) * record.setFps;
        summary["setFps"] = record.setFps;
        summary["lostFrames"] = std::max(0LL, std::llround(expected) - record.frames);
    }
    summary["ageStartMs"] = ageAt(record, true);
    summary["ageEndMs"] = ageAt(record, false);
    // A camera silent at the end had its last frames' age told well before it.
    const auto told =
        std::find_if(record.intervals.rbegin(), record.intervals.rend(),
                     [](const RateInterval& interval) { return interval.frames > 0; });
    if (told != record.intervals.rend()) {
        const double silentFor = record.seconds - (told->atSeconds + told->seconds);
        if (silentFor > record.stallAfterSeconds) summary["silentAtEndSeconds"] = silentFor;
    }
    summary["failedReads"] = record.failedReads;
    summary["selectTimeouts"] = record.selectTimeouts;
    summary["otherWarnings"] = record.otherWarnings;
    if (!record.firstWarning.empty()) summary["firstWarning"] = record.firstWarning;
    if (record.memoryStartKb) summary["memoryStartKb"] = *record.memoryStartKb;
    if (record.memoryEndKb) summary["memoryEndKb"] = *record.memoryEndKb;
    return summary;
}

Findings judgeLongRead(const LongReadRecord& record,
                       const std::vector<std::string>& persistentPaths,
                       std::optional<bool> openedByPath,
                       const std::map<long, std::string>& holders) {
    Findings told;
    Finding summary{"long.summary"};
    summary.facts = longReadSummary(record);
    told.push_back(summary);
    // A read cut short before frames came, or while none came, delivered nothing to speak of.
    if (!eventful(record) && record.frames > 0 && record.awaySeconds == 0) {
        Finding quiet{"long.quiet"};
        quiet.facts["device"] = record.device;
        quiet.facts["seconds"] = record.seconds;
        quiet.facts["stallAfterSeconds"] = record.stallAfterSeconds;
        quiet.facts["trialFps"] = record.trialFps;
        if (record.setFps > 0) quiet.facts["setFps"] = record.setFps;
        told.push_back(quiet);
        return told;
    }
    if (!eventful(record)) return told;
    // How long a failed read waited, where one gave up its wait for a frame.
    double waited = 0;
    for (const Finding& event : record.events) {
        waited = std::max(waited, event.facts.value("longestWaitSeconds", 0.0));
    }
    if (waited >= waitedOut && record.backend == "V4L2") {
        Finding bound{"long.wait-bound"};
        bound.facts["device"] = record.device;
        bound.facts["waitedSeconds"] = waited;
        bound.facts["variable"] = "OPENCV_VIDEOIO_V4L_SELECT_TIMEOUT";
        bound.facts["defaultSeconds"] = defaultSelectTimeout;
        bound.facts["code"] = waitBoundLines(bound.facts["variable"]);
        told.push_back(bound);
    }
    if (const Finding* retried = firstEnded(record, "retried")) {
        Finding retry{"long.code-retry"};
        retry.facts["device"] = record.device;
        retry.facts["backend"] = record.backend;
        retry.facts["seconds"] = retried->facts.value("seconds", 0.0);
        retry.facts["failedReads"] = retried->facts.value("failedReads", 0);
        retry.facts["code"] = retryLines();
        told.push_back(retry);
    }
    const Finding* reopened = firstEnded(record, "reopened");
    const Finding* back = firstEnded(record, "back");
    if (reopened != nullptr || back != nullptr) {
        const Finding& event = back != nullptr ? *back : *reopened;
        Finding reopen{"long.code-reopen"};
        reopen.facts["device"] = record.device;
        reopen.facts["backend"] = record.backend;
        reopen.facts["seconds"] = event.facts.value("seconds", 0.0);
        reopen.facts["gone"] = back != nullptr;
        if (back != nullptr) reopen.facts["backAs"] = back->facts.value("backAs", record.device);
        // Renumbered, it was opened by the number it came back under: the lines say that one.
        reopen.facts["code"] =
            reopenLines(reopen.facts.value("backAs", record.device), record.backend);
        told.push_back(reopen);
    }
    if (back != nullptr && back->facts.value("backAs", record.device) != record.device) {
        Finding findAgain{"long.find-again"};
        findAgain.facts["device"] = record.device;
        findAgain.facts["backAs"] = back->facts.value("backAs", record.device);
        findAgain.facts["backend"] = record.backend;
        findAgain.facts["paths"] = persistentPaths;
        if (openedByPath) findAgain.facts["openedByPath"] = *openedByPath;
        findAgain.facts["holders"] = Facts::array();
        for (const auto& [process, name] : holders) {
            findAgain.facts["holders"].push_back({{"process", process}, {"name", name}});
        }
        told.push_back(findAgain);
    }
    return told;
}
