// Runs the libcamera helper with a deadline and turns its report into sentences.
#include "diagnosis/libcameraAttempt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

// Lets a separate helper program try to read a camera through libcamera and OpenCV, so that a
// crash or a hang there ends the helper and not the tool. tryLibcamera runs it up to twice: "list"
// gives the pipeline for a bus, "read" tries that pipeline. runHelper collects what a run printed
// and how it ended, and reportOf cuts the printed text into keys and values.
// describeLibcameraAttempt makes the sentences from these, with a timeout or a signal told after
// what the report says.
extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// GStreamer scans its plugins on a first start, libcamera sets up its pipeline, and the
// frames come at the camera's pace: a minute for each of its two steps covers a slow machine.
constexpr std::chrono::seconds attemptDeadline{60};
const char* const helperName = "webcam-check-libcamera";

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

// Never negative, as poll takes a negative timeout to mean waiting without end.
int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// "key value" lines; the first line of each key counts.
std::map<std::string, std::string> reportOf(const std::string& output) {
    std::map<std::string, std::string> report;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        // emplace leaves a key that is already there as it is. Only the first blank splits, so a
        // pipeline keeps its own blanks.
        report.emplace(line.substr(0, blank), line.substr(blank + 1));
    }
    return report;
}

std::string readText(const std::string& frames) {
    int count = 0;
    char size[32] = {};
    double seconds = 0;
    // "30 640x480 1.5" gives "30 frames of 640x480 in 1.50 s (20.0 fps)"; fewer than three values
    // give an empty text, which the caller takes as no frames reported.
    if (std::sscanf(frames.c_str(), "%d %31s %lf", &count, size, &seconds) != 3) return {};
    char text[160];
    std::snprintf(text, sizeof text, "%d %s of %s in %.2f s (%.1f fps)", count,
                  count == 1 ? "frame" : "frames", size, seconds,
                  seconds > 0 ? count / seconds : 0.0);
    return text;
}

}  // namespace

HelperResult runHelper(const std::vector<std::string>& argv, std::chrono::seconds deadline) {
    HelperResult result;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy dup2 makes on its
    // standard output does not carry the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // libcamera and GStreamer log freely; the user sees only the tool's own lines.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers reach into `argv`, which outlives the spawn. Its first element must be a path,
    // as posix_spawn does not search PATH.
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
    // A closed output wakes poll too, and read then returns 0. This needs the parent's own write
    // end closed first, as done above.
    while (::poll(&wait, 1, remainingMs(end)) > 0) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);

    // 2. Its end, or its stop.
    int status = 0;
    pid_t ended = 0;
    // Both steps share `end`, so a helper that closes its output but lives on gets only the time
    // left.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && remainingMs(end) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still 0 means still running. SIGKILL cannot be caught, so the blocking waitpid collects the
    // child and leaves no zombie; the output read so far is kept.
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

std::vector<std::string> describeLibcameraAttempt(const HelperResult& result) {
    if (!result.started) return {"the libcamera attempt could not be started"};
    std::map<std::string, std::string> report = reportOf(result.output);
    std::vector<std::string> lines;
    // operator[] adds an empty entry for an absent key, so a key tested with count below must not
    // be looked up before its test.
    const std::string pipeline = report["pipeline"];
    const std::string read = readText(report["frames"]);
    const std::string through = "libcamera camera \"" + report["camera"] + "\"";

    if (report.count("missing") != 0) {
        lines.push_back(
            "the GStreamer elements that read libcamera's cameras into OpenCV are not all "
            "installed: sudo apt install " +
            report["missing"] + " libcamera-ipa, then try again");
    } else if (report.count("cameras") != 0) {
        lines.push_back("libcamera knows no camera on this media device (it lists " +
                        report["cameras"] +
                        "); it finds cameras through udev, and needs libcamera-ipa for most");
    } else if (!read.empty() && report.count("failed") == 0) {
        lines.push_back(through + " reads: " + read +
                        " through OpenCV's GStreamer back end; "
                        "open it with cv::VideoCapture(\"" +
                        pipeline + "\", cv::CAP_GSTREAMER)");
    } else if (report["failed"] == "not opened") {
        lines.push_back("OpenCV's GStreamer back end could not open " + through + " with \"" +
                        pipeline + "\"; make sure libcamera-ipa is installed");
    } else if (!read.empty()) {
        // The sentence says "read" itself, so the value's first five characters are cut: "read 12"
        // ends as "then read 12 failed". substr throws on a value shorter than five.
        lines.push_back(through + " stopped: " + read + ", then read " +
                        report["failed"].substr(5) + " failed, with \"" + pipeline + "\"");
    } else if (!pipeline.empty() && !result.timedOut) {
        lines.push_back("the attempt to read " + through + " with \"" + pipeline +
                        "\" ended before it had read its frames");
    }

    if (result.timedOut) {
        lines.push_back("the libcamera attempt did not end within " +
                        std::to_string(attemptDeadline.count()) + " s and was stopped" +
                        (pipeline.empty() ? "" : " (\"" + pipeline + "\")"));
    } else if (result.signal != 0) {
        // lines.empty() is evaluated before push_back adds this line, so it tells whether the
        // report gave a sentence.
        lines.push_back("libcamera ended the attempt with signal " + std::to_string(result.signal) +
                        " (" + ::strsignal(result.signal) + ")" +
                        (lines.empty() ? "" : ", after what is said above"));
    } else if (lines.empty()) {
        lines.push_back("the libcamera attempt ended without a report (exit status " +
                        std::to_string(result.exitStatus) + ")");
    }
    return lines;
}

std::vector<std::string> tryLibcamera(const std::string& bus) {
    const fs::path helper = helperPath();
    if (helper.empty()) return {};  // a tool installed without it: nothing to try
    // 1. Which camera, and the pipeline that reads it.
    HelperResult listed = runHelper({helper.string(), "list", bus}, attemptDeadline);
    const std::string pipeline = reportOf(listed.output)["pipeline"];
    // A listing that was stopped or died is described as it is, even when it had already printed a
    // pipeline.
    if (pipeline.empty() || listed.timedOut || listed.signal != 0) {
        return describeLibcameraAttempt(listed);
    }
    // 2. The reading, in a process of its own.
    HelperResult read = runHelper({helper.string(), "read", pipeline}, attemptDeadline);
    // The listing goes first because the first line of a key counts, and it must end in a newline
    // to keep the two reports' lines apart. The timeout, signal and exit status told are those of
    // the reading.
    read.output = listed.output + read.output;
    return describeLibcameraAttempt(read);
}
