// Finds and runs Pythons with fork and exec, reading their output with poll and a deadline.
#include "capture/python/pythonRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

bool executableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The first executable `name` in the PATH's folders; empty when none. A relative folder (an
// empty entry is the current one) that holds one first is noted in `passedOver`: its program is
// never run.
std::string onPath(const std::string& name, std::vector<std::string>* passedOver) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string folders = path;
    std::size_t from = 0;
    while (from <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', from), folders.size());
        const std::string folder = folders.substr(from, colon - from);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            if (executableFile(candidate)) return candidate;
        } else {
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
            if (executableFile(candidate)) passedOver->push_back(candidate);
        }
        from = colon + 1;
    }
    return {};
}

// The first word of the first line of `file`; empty when there is none.
std::string firstWord(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// The interpreter pyenv's shim `path` runs in `folder`: the version PYENV_VERSION names, or the
// .python-version of the folder or the nearest folder above it, or pyenv's global one; empty
// when `path` is no shim of pyenv's or that version is the system's.
std::string pyenvTarget(const std::string& path, const std::string& folder) {
    const std::filesystem::path shim = path;
    const std::filesystem::path root = shim.parent_path().parent_path();
    std::error_code error;
    if (shim.parent_path().filename() != "shims" ||
        !std::filesystem::is_directory(root / "versions", error)) {
        return {};
    }
    std::string version;
    if (const char* named = std::getenv("PYENV_VERSION")) {
        version = std::string(named).substr(0, std::string(named).find(':'));
    }
    for (std::filesystem::path at = folder; version.empty() && !at.empty(); at = at.parent_path()) {
        if (std::filesystem::is_regular_file(at / ".python-version", error)) {
            version = firstWord(at / ".python-version");
            if (version.empty()) break;
        }
        if (at == at.root_path()) break;
    }
    if (version.empty()) version = firstWord(root / "version");
    if (version.empty() || version == "system") return {};
    const std::string target = (root / "versions" / version / "bin" / shim.filename()).string();
    return executableFile(target) ? target : std::string();
}

// What makes two paths the same interpreter: the file they end in, and the venv they lie in
// (a venv's python links to the system's, and is another environment all the same).
std::string identity(const std::string& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    const bool venv = std::filesystem::exists(folder.parent_path() / "pyvenv.cfg", error);
    return (error ? path : real.string()) + (venv ? " in " + folder.parent_path().string() : "");
}

// Why `path` cannot be run: none when it is a program.
std::optional<std::string> notAProgram(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::string("there is no such file");
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        return std::string("it is not a program");
    }
    return std::nullopt;
}

void closeBoth(int pipe[2]) {
    for (int k = 0; k < 2; ++k) {
        if (pipe[k] >= 0) close(pipe[k]);
        pipe[k] = -1;
    }
}

}  // namespace

std::vector<PythonCandidate> findPythons() {
    std::vector<PythonCandidate> found;
    std::vector<std::string> seen;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    const auto add = [&](const std::string& path, const char* how) {
        if (path.empty() || !executableFile(path)) return;
        // pyenv's shim runs the version of the user's folder: that interpreter is the one asked.
        const std::string target = pyenvTarget(path, here);
        const std::string same = identity(target.empty() ? path : target);
        for (const std::string& other : seen) {
            if (other == same) return;
        }
        seen.push_back(same);
        found.push_back({target.empty() ? path : target, how, target.empty() ? "" : path});
    };
    for (const char* name : {"python3", "python"}) {
        std::vector<std::string> passedOver;
        const std::string first = onPath(name, &passedOver);
        for (const std::string& relative : passedOver) {
            found.push_back({relative, "relative-path", ""});
        }
        add(first, name);
    }
    add("/usr/bin/python3", "system");
    return found;
}

ProbeRun runPython(const std::string& given, const std::string& code,
                   const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                   std::size_t mostBytes) {
    ProbeRun run;
    // A path relative to the user's folder is taken there, before the probe enters its own.
    std::error_code absoluteError;
    const std::string interpreter =
        given.find('/') != std::string::npos && given[0] != '/'
            ? std::filesystem::absolute(given, absoluteError).lexically_normal().string()
            : given;
    if (const std::optional<std::string> missing = notAProgram(interpreter)) {
        run.notStarted = *missing;
        return run;
    }
    char folderName[] = "/tmp/webcam-check-python.XXXXXX";
    if (mkdtemp(folderName) == nullptr) {
        run.notStarted = std::string("no empty folder to run it from: ") + std::strerror(errno);
        return run;
    }
    const std::string folder = folderName;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        run.notStarted = std::string("no pipe: ") + std::strerror(errno);
        closeBoth(out);
        closeBoth(err);
        rmdir(folder.c_str());
        return run;
    }
    std::vector<std::string> words = {interpreter, "-c", code};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // In the child: its own process group, so that whatever it starts ends with it.
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, STDIN_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        unsetenv("PYTHONSTARTUP");
        // Python 3.11 and later leave the folder they run from out of sys.path; the folder
        // is empty for the older ones.
        setenv("PYTHONSAFEPATH", "1", 1);
        setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        setenv("OPENCV_LOG_LEVEL", "ERROR", 1);
        execv(interpreter.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out[1] = err[1] = -1;
    if (child < 0) {
        run.notStarted = std::string("fork failed: ") + std::strerror(errno);
        closeBoth(out);
        closeBoth(err);
        rmdir(folder.c_str());
        return run;
    }
    setpgid(child, child);
    run.started = true;
    std::string errors;
    bool outOpen = true;
    bool errOpen = true;
    char buffer[8192];
    while (outOpen || errOpen) {
        const auto left =
            limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (left <= std::chrono::milliseconds(0)) {
            run.finished = false;
            break;
        }
        pollfd watched[2] = {{outOpen ? out[0] : -1, POLLIN, 0},
                             {errOpen ? err[0] : -1, POLLIN, 0}};
        const int ready = poll(watched, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            if (watched[k].fd < 0 || watched[k].revents == 0) continue;
            const ssize_t got = read(watched[k].fd, buffer, sizeof buffer);
            if (got <= 0) {
                (k == 0 ? outOpen : errOpen) = false;
                continue;
            }
            std::string& into = k == 0 ? run.output : errors;
            into.append(buffer, static_cast<std::size_t>(got));
            if (k == 1 && errors.size() > mostBytes) errors.erase(0, errors.size() - mostBytes / 2);
        }
        if (run.output.size() > mostBytes) {
            run.flooded = true;
            run.output.resize(mostBytes);
            break;
        }
    }
    // A program that closed its output may run on: it is waited for within the bound too.
    int status = 0;
    pid_t ended = 0;
    while (run.finished && !run.flooded) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
        if (Clock::now() - start >= limit) {
            run.finished = false;
            break;
        }
        usleep(10000);
    }
    if (!run.finished || run.flooded) kill(-child, SIGKILL);
    while (ended <= 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    closeBoth(out);
    closeBoth(err);
    // The last line it wrote on standard error, as what went wrong.
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
    run.errorTail = errors.substr(
        errors.find_last_of('\n') == std::string::npos ? 0 : errors.find_last_of('\n') + 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

std::optional<std::string> notAnInterpreter(const std::string& path) {
    if (std::optional<std::string> why = notAProgram(path)) return why;
    return notAnsweringAsPython(path);
}
