// Runs the libcamera helper with a deadline and turns its report into findings.
#include "diagnosis/v4l2/libcameraAttempt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "diagnosis/waiting.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// GStreamer scans its plugins on a first start, libcamera sets up its pipeline, and the
// frames come at the camera's pace: a minute for each of its two steps covers a slow machine.
constexpr std::chrono::seconds attemptDeadline{60};
const char* const helperName = "webcam-check-libcamera";
// The helper's report is a few short lines; what goes beyond these is not read.
constexpr std::size_t longestReport = 64 * 1024;
constexpr std::size_t longestValue = 256;

// The helper beside the tool (a build tree), or in the tool's own library folder (installed).
fs::path helperPath() {
    std::error_code error;
    const fs::path tool = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const fs::path& candidate :
         {tool.parent_path() / helperName,
          tool.parent_path().parent_path() / "lib/webcam-check" / helperName}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// "key value" lines; the first line of each key counts, and no value is longer than any the
// helper writes (a camera's id, a pipeline), whatever a broken helper prints.
std::map<std::string, std::string> reportOf(const std::string& output) {
    std::map<std::string, std::string> report;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        report.emplace(line.substr(0, blank), line.substr(blank + 1, longestValue));
    }
    return report;
}

// "30 1920x1080 4.76": frames, size and seconds, as the helper reports what it read.
bool readFigures(const std::string& frames, Facts& facts) {
    int count = 0;
    char size[32] = {};
    double seconds = 0;
    if (std::sscanf(frames.c_str(), "%d %31s %lf", &count, size, &seconds) != 3) return false;
    facts["frames"] = count;
    facts["size"] = size;
    facts["seconds"] = seconds;
    return true;
}

Finding found(const char* id, Facts facts = Facts::object()) {
    return Finding{id, std::move(facts)};
}

}  // namespace

HelperResult runHelper(const std::vector<std::string>& argv, std::chrono::seconds deadline) {
    HelperResult result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // libcamera and GStreamer log freely; the user sees only the tool's own lines.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    result.started = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!result.started) {
        ::close(out[0]);
        return result;
    }

    // 1. Its report, until it closes its output or the deadline passes.
    const Clock::time_point end = Clock::now() + deadline;
    pollfd wait{out[0], POLLIN, 0};
    char buffer[4096];
    while (::poll(&wait, 1, remainingMs(end)) > 0) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        if (result.output.size() < longestReport) {
            result.output.append(buffer, std::min(static_cast<std::size_t>(got),
                                                  longestReport - result.output.size()));
        }
    }
    ::close(out[0]);

    // 2. Its end, or its stop.
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && remainingMs(end) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended == 0) {
        result.timedOut = true;
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return result;
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

Findings describeLibcameraAttempt(const HelperResult& result) {
    if (!result.started) return {found("libcamera.not-started")};
    std::map<std::string, std::string> report = reportOf(result.output);
    Findings findings;
    Facts camera = Facts::object();
    camera["camera"] = report["camera"];
    camera["pipeline"] = report["pipeline"];
    Facts read = camera;
    const bool hasRead = readFigures(report["frames"], read);
    const bool readFailed = report.count("failed") != 0;
    const std::string failed = readFailed ? report["failed"] : "";

    if (report.count("missing") != 0) {
        Facts facts = Facts::object();
        facts["packages"] = report["missing"];
        findings.push_back(found("libcamera.missing", facts));
    } else if (report.count("cameras") != 0) {
        Facts facts = Facts::object();
        facts["cameras"] = report["cameras"];
        findings.push_back(found("libcamera.no-camera", facts));
    } else if (hasRead && !readFailed) {
        findings.push_back(found("libcamera.read", read));
    } else if (failed == "not opened") {
        findings.push_back(found("libcamera.not-opened", camera));
    } else if (hasRead) {
        // "read 31": the read that failed
        read["failedRead"] = failed.compare(0, 5, "read ") == 0 ? failed.substr(5) : failed;
        findings.push_back(found("libcamera.stopped", read));
    } else if (!report["pipeline"].empty() && !result.timedOut) {
        findings.push_back(found("libcamera.ended-early", camera));
    }

    if (result.timedOut) {
        Facts facts = Facts::object();
        facts["seconds"] = attemptDeadline.count();
        facts["pipeline"] = report["pipeline"];
        findings.push_back(found("libcamera.timed-out", facts));
    } else if (result.signal != 0) {
        Facts facts = Facts::object();
        facts["signal"] = result.signal;
        facts["signalName"] = ::strsignal(result.signal);
        facts["afterTheAbove"] = !findings.empty();
        findings.push_back(found("libcamera.crashed", facts));
    } else if (findings.empty()) {
        Facts facts = Facts::object();
        facts["exitStatus"] = result.exitStatus;
        findings.push_back(found("libcamera.no-report", facts));
    }
    return findings;
}

void tryLibcamera(const std::string& bus, int deviceIndex, const Tell& tell) {
    const fs::path helper = helperPath();
    if (helper.empty()) return;  // a tool installed without it: nothing to try
    tell(waitingFor("libcamera", deviceIndex, 2.0 * attemptDeadline.count()));
    // 1. Which camera, and the pipeline that reads it.
    HelperResult listed = runHelper({helper.string(), "list", bus}, attemptDeadline);
    const std::string pipeline = reportOf(listed.output)["pipeline"];
    if (pipeline.empty() || listed.timedOut || listed.signal != 0) {
        for (Finding& finding : describeLibcameraAttempt(listed)) tell(std::move(finding));
        return;
    }
    // 2. The reading, in a process of its own.
    HelperResult read = runHelper({helper.string(), "read", pipeline}, attemptDeadline);
    read.output = listed.output + read.output;
    for (Finding& finding : describeLibcameraAttempt(read)) tell(std::move(finding));
}
