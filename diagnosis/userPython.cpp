// Reads the probe's answer and judges what the user's Python gets.
#include "diagnosis/userPython.h"

#include <algorithm>
#include <cmath>

namespace {

const std::string marker = "webcam-check-probe: ";
// Rates within this share of each other are the same rate.
constexpr double sameRateShare = 0.15;

// The probe's JSON is taken as it comes: an absent key or a value of another type gives an empty
// string here, and 0 in numberOf, instead of an exception.
std::string stringOf(const Facts& facts, const char* key) {
    const auto found = facts.find(key);
    return found != facts.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double numberOf(const Facts& facts, const char* key) {
    const auto found = facts.find(key);
    return found != facts.end() && found->is_number() ? found->get<double>() : 0.0;
}

// A count from the probe, kept within what a read can hold.
int countOf(const Facts& facts, const char* key) {
    // Clamping comes before the cast because converting a double outside int's range is undefined:
    // -1 becomes 0 and 1e12 becomes 1000000.
    return static_cast<int>(std::clamp(numberOf(facts, key), 0.0, 1e6));
}

std::optional<PythonRead> readOf(const Facts& facts, const char* key) {
    const auto found = facts.find(key);
    // None means the key held no object at all; an object with fields missing still gives a read,
    // with zeros and empty strings in their place.
    if (found == facts.end() || !found->is_object()) return std::nullopt;
    PythonRead read;
    const auto opened = found->find("opened");
    // Only a JSON true counts as opened; 1 or "true" does not.
    read.opened = opened != found->end() && opened->is_boolean() && opened->get<bool>();
    read.backend = stringOf(*found, "backend");
    read.frames = countOf(*found, "frames");
    read.width = countOf(*found, "width");
    read.height = countOf(*found, "height");
    read.fourcc = stringOf(*found, "fourcc");
    read.fps = std::clamp(numberOf(*found, "fps"), 0.0, 1e6);
    read.openSeconds = std::clamp(numberOf(*found, "openSeconds"), 0.0, 1e6);
    read.error = stringOf(*found, "error");
    return read;
}

Facts readFacts(const PythonRead& read) {
    Facts facts = Facts::object();
    facts["opened"] = read.opened;
    if (!read.backend.empty()) facts["backend"] = read.backend;
    facts["frames"] = read.frames;
    facts["size"] = {{"width", read.width}, {"height", read.height}};
    facts["fourcc"] = read.fourcc;
    facts["fps"] = read.fps;
    if (!read.error.empty()) facts["error"] = read.error;
    return facts;
}

// `answer` is null wherever the probe was not run or gave nothing usable; version and executable
// are then left out.
Facts who(const PythonCandidate& candidate, const PythonAnswer* answer) {
    Facts facts = Facts::object();
    facts["path"] = candidate.path;
    facts["how"] = candidate.how;
    if (!candidate.via.empty()) facts["via"] = candidate.via;
    if (answer != nullptr) {
        facts["version"] = answer->version;
        facts["executable"] = answer->executable;
    }
    return facts;
}

// Whether `python` read what the tool's OpenCV read: the same back end, size and rate.
bool sameAsTool(const PythonRead& python, const ToolRead& tool) {
    if (python.backend != tool.backend) return false;
    if (python.width != tool.width || python.height != tool.height) return false;
    // The share is taken of the larger rate: 30 and 26 differ by 4, within 4.5, and are the same;
    // 30 and 25 differ by 5 and are not. A tool rate of 0 leaves the rate out of the comparison.
    return tool.fps <= 0 ||
           std::abs(python.fps - tool.fps) <= sameRateShare * std::max(python.fps, tool.fps);
}

}  // namespace

std::optional<PythonAnswer> parsePythonAnswer(const std::string& output, std::string* why) {
    // The search runs from the end, so the last answer wins and whatever was printed around it is
    // ignored.
    std::size_t at = output.rfind(marker);
    // Only a marker at the start of a line counts.
    while (at != std::string::npos && at > 0 && output[at - 1] != '\n') {
        // Going on from at - 1 moves the search strictly to the left, so the loop ends.
        at = at == 0 ? std::string::npos : output.rfind(marker, at - 1);
    }
    if (at == std::string::npos) {
        *why = "it wrote no line that starts with \"webcam-check-probe: \"";
        // Each failure writes its reason through `why` unchecked, so a caller must pass a valid
        // pointer.
        return std::nullopt;
    }
    const std::size_t from = at + marker.size();
    // Without a newline after the answer, find gives npos; the count is then still huge and substr
    // stops at the end of the output.
    const std::string line = output.substr(from, output.find('\n', from) - from);
    // With exceptions turned off by the last argument, broken JSON comes back as a discarded
    // value, which the next line tests.
    const Facts facts = Facts::parse(line, nullptr, false);
    if (facts.is_discarded() || !facts.is_object()) {
        *why = "an answer that is not JSON";
        return std::nullopt;
    }
    const auto imported = facts.find("imported");
    // "imported" is the one field an answer must have; the others fall back to empty or zero.
    if (imported == facts.end() || !imported->is_boolean()) {
        *why = "an answer without what import cv2 did";
        return std::nullopt;
    }
    PythonAnswer answer;
    answer.executable = stringOf(facts, "executable");
    answer.version = stringOf(facts, "version");
    answer.prefix = stringOf(facts, "prefix");
    answer.imported = imported->get<bool>();
    answer.error = stringOf(facts, "error");
    const auto cv2 = facts.find("cv2");
    if (answer.imported && cv2 != facts.end() && cv2->is_object()) {
        answer.cv2Version = stringOf(*cv2, "version");
        answer.cv2File = stringOf(*cv2, "file");
        answer.debianPackage = stringOf(*cv2, "debianPackage");
        answer.gui = stringOf(*cv2, "gui");
        for (const char* list : {"wheels", "conda", "cameraBackends"}) {
            // A list that is absent or not an array is passed over, and the others are still read.
            const auto items = cv2->find(list);
            if (items == cv2->end() || !items->is_array()) continue;
            for (const Facts& item : *items) {
                if (std::string(list) == "wheels" && item.is_object()) {
                    answer.wheels.emplace_back(stringOf(item, "name"), stringOf(item, "version"));
                } else if (item.is_string()) {
                    (std::string(list) == "conda" ? answer.conda : answer.backends)
                        .push_back(item.get<std::string>());
                }
            }
        }
    }
    const auto cameras = facts.find("cameras");
    if (cameras != facts.end() && cameras->is_array()) {
        for (const Facts& camera : *cameras) {
            if (!camera.is_object()) continue;
            PythonCamera read;
            read.device = countOf(camera, "device");
            // Without a "default" read the camera is kept with one that never opened, so
            // judgePython still reports it; a missing "lines" stays none and gives no fact.
            if (std::optional<PythonRead> byDefault = readOf(camera, "default")) {
                read.byDefault = *byDefault;
            }
            read.lines = readOf(camera, "lines");
            answer.cameras.push_back(read);
        }
    }
    return answer;
}

// The order decides where several records exist: a cv2 with both a Debian package and a wheel is
// "debian".
std::string installKind(const PythonAnswer& answer) {
    if (!answer.debianPackage.empty()) return "debian";
    if (!answer.wheels.empty()) return "pip";
    if (!answer.conda.empty()) return "conda";
    return "own";
}

Findings judgePython(const PythonCandidate& candidate, const ProbeRun& run,
                     const std::vector<std::pair<int, ToolRead>>& tool, double boundSeconds) {
    // These two are settled before `run` is looked at; otherwise, never having been run, they
    // would be reported as "not-started".
    if (candidate.how == "store-alias" || candidate.how == "relative-path") {
        Finding notRun{candidate.how == "store-alias" ? "python.store-alias"
                                                      : "python.relative-path"};
        notRun.facts["python"] = who(candidate, nullptr);
        return {notRun};
    }
    // One finding serves the three ways to get no answer, told apart by "reason"; the output is
    // parsed only once the run is known to have ended by itself within its limits.
    Finding ended{"python.no-answer"};
    ended.facts["python"] = who(candidate, nullptr);
    if (!run.started) {
        ended.facts["reason"] = "not-started";
        ended.facts["error"] = run.notStarted;
        return {ended};
    }
    if (!run.finished || run.flooded) {
        ended.facts["reason"] = run.flooded ? "flooded" : "timed-out";
        // This is the bound the run was given, not the time it took.
        ended.facts["seconds"] = boundSeconds;
        return {ended};
    }
    std::string why;
    const std::optional<PythonAnswer> answer = parsePythonAnswer(run.output, &why);
    if (!answer) {
        ended.facts["reason"] = "bad-answer";
        ended.facts["what"] = why;
        // The exit status is told only here: a probe that answered properly and then exited with
        // an error is still believed.
        ended.facts["exitStatus"] = run.exitStatus;
        if (!run.errorTail.empty()) ended.facts["error"] = run.errorTail;
        return {ended};
    }
    // A failed import ends the judgement, cameras included. "system" needs both tests:
    // /usr/bin/python3 with prefix /usr passes, while a venv's interpreter has a prefix of its
    // own.
    if (!answer->imported) {
        Finding none{"python.no-cv2"};
        none.facts["python"] = who(candidate, &*answer);
        none.facts["error"] = answer->error;
        // The system's interpreter takes Debian's package; any other, pip in a venv.
        none.facts["system"] =
            answer->prefix == "/usr" && candidate.path.rfind("/usr/bin/", 0) == 0;
        return {none};
    }
    Findings findings;
    Finding found{"python.cv2"};
    found.facts["python"] = who(candidate, &*answer);
    found.facts["cv2Version"] = answer->cv2Version;
    found.facts["cv2File"] = answer->cv2File;
    found.facts["installed"] = installKind(*answer);
    if (!answer->debianPackage.empty()) found.facts["package"] = answer->debianPackage;
    if (!answer->wheels.empty()) {
        found.facts["package"] = answer->wheels.front().first;
        found.facts["packageVersion"] = answer->wheels.front().second;
    }
    if (!answer->conda.empty()) found.facts["package"] = answer->conda.front();
    found.facts["backends"] = answer->backends;
    found.facts["gui"] = answer->gui;
    // push_back copies `found`, so its facts must be complete by now.
    findings.push_back(found);
    // An empty `gui` means the probe could not tell, and raises nothing.
    if (answer->gui == "NONE") {
        Finding headless{"python.no-gui"};
        headless.facts["python"] = who(candidate, &*answer);
        headless.facts["package"] = found.facts.value("package", "");
        findings.push_back(headless);
    }
    for (const PythonCamera& camera : answer->cameras) {
        Finding read{"python.camera"};
        read.facts["python"] = who(candidate, &*answer);
        read.facts["device"] = camera.device;
        read.facts["read"] = readFacts(camera.byDefault);
        // Cameras are matched by device number, not by position; one the tool has no entry for
        // gets neither "tool" nor "same".
        const auto ours = std::find_if(tool.begin(), tool.end(), [&](const auto& entry) {
            return entry.first == camera.device;
        });
        if (ours != tool.end()) {
            read.facts["tool"] = {
                {"backend", ours->second.backend},
                {"size", {{"width", ours->second.width}, {"height", ours->second.height}}},
                {"fps", ours->second.fps}};
            // An opened camera that delivered no frame is never the same, even if back end, size
            // and rate agree.
            read.facts["same"] = camera.byDefault.opened && camera.byDefault.frames > 0 &&
                                 sameAsTool(camera.byDefault, ours->second);
            if (!ours->second.lines.empty()) read.facts["toolLines"] = ours->second.lines;
        }
        if (camera.lines) read.facts["lines"] = readFacts(*camera.lines);
        findings.push_back(read);
    }
    return findings;
}

std::optional<Finding> shadowingCv2(const std::string& folder, bool fileThere, bool folderThere) {
    if (!fileThere && !folderThere) return std::nullopt;
    Finding shadow{"python.shadowed"};
    shadow.facts["folder"] = folder;
    // With both there, only the file is named.
    shadow.facts["what"] = fileThere ? "cv2.py" : "cv2/";
    return shadow;
}
