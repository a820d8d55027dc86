// Finds Pythons on the PATH and through the py launcher, and runs one with CreateProcess, its
// output read through pipes by threads of their own until the bound.
#include "capture/python/pythonRun.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        length);
    return converted;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        length, nullptr, nullptr);
    return converted;
}

// `name` as SearchPath finds it on the PATH; empty when not there.
std::string onPath(const wchar_t* name) {
    wchar_t found[MAX_PATH];
    const DWORD length = SearchPathW(nullptr, name, nullptr, MAX_PATH, found, nullptr);
    return length > 0 && length < MAX_PATH ? narrow(found) : std::string();
}

// One argument as the C runtime reads a command line back: quoted, its backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

}  // namespace

std::vector<PythonCandidate> findPythons() {
    std::vector<PythonCandidate> found;
    // The py launcher picks the newest Python 3 installed; python on the PATH is what a
    // script run by name gets, or the Microsoft Store's alias, which only opens the Store.
    const std::string launcher = onPath(L"py.exe");
    if (!launcher.empty()) found.push_back({launcher, "py"});
    const std::string python = onPath(L"python.exe");
    if (!python.empty()) {
        // The Store's alias is a file of no length in WindowsApps: told, never run.
        std::error_code error;
        const bool alias = python.find("WindowsApps") != std::string::npos &&
                           std::filesystem::file_size(python, error) == 0 && !error;
        found.push_back({python, alias ? "store-alias" : "python"});
    }
    return found;
}

ProbeRun runPython(const std::string& interpreter, const std::string& code,
                   const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                   std::size_t mostBytes) {
    ProbeRun run;
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(error) /
        ("webcam-check-python-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(Clock::now().time_since_epoch().count()));
    if (error || !std::filesystem::create_directory(folder, error)) {
        run.notStarted = "no empty folder to run it from";
        return run;
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        run.notStarted = "no pipe";
        std::filesystem::remove_all(folder, error);
        return run;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    // The launcher takes -3 for the newest Python 3 before Python's own options.
    std::wstring line = quoted(wide(interpreter));
    if (std::filesystem::path(interpreter).filename() == "py.exe") line += L" -3";
    line += L" -c " + quoted(wide(code));
    for (const std::string& argument : arguments) line += L" " + quoted(wide(argument));
    // Its environment: the tool's, PYTHONSTARTUP left out, the folder it runs from left out of
    // sys.path where Python knows how, OpenCV's log quiet.
    std::wstring environment;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring variable = entry;
            const std::wstring name = variable.substr(0, variable.find(L'='));
            if (_wcsicmp(name.c_str(), L"PYTHONSTARTUP") == 0 ||
                _wcsicmp(name.c_str(), L"PYTHONSAFEPATH") == 0 ||
                _wcsicmp(name.c_str(), L"OPENCV_LOG_LEVEL") == 0) {
                continue;
            }
            environment += variable + L'\0';
        }
        FreeEnvironmentStringsW(block);
    }
    environment += std::wstring(L"PYTHONSAFEPATH=1") + L'\0' + L"PYTHONDONTWRITEBYTECODE=1" +
                   L'\0' + L"OPENCV_LOG_LEVEL=ERROR" + L'\0' + L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const Clock::time_point start = Clock::now();
    const std::wstring where = folder.wstring();
    const BOOL started = CreateProcessW(wide(interpreter).c_str(), line.data(), nullptr, nullptr,
                                        TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                                        environment.data(), where.c_str(), &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        run.notStarted = "Windows did not start it (error " + std::to_string(GetLastError()) + ")";
        CloseHandle(outRead);
        CloseHandle(errRead);
        std::filesystem::remove_all(folder, error);
        return run;
    }
    run.started = true;
    // Each pipe is read on a thread of its own; the process is ended when its output passes
    // the bound or its time runs out, which ends the reads.
    std::mutex lock;
    std::string errors;
    std::atomic<bool> flooded{false};
    const auto reader = [&](HANDLE pipe, bool output) {
        char buffer[8192];
        DWORD got = 0;
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard<std::mutex> hold(lock);
            std::string& into = output ? run.output : errors;
            into.append(buffer, got);
            if (output && into.size() > mostBytes) {
                into.resize(mostBytes);
                flooded = true;
                TerminateProcess(process.hProcess, 1);
            }
            if (!output && into.size() > mostBytes) into.erase(0, into.size() - mostBytes / 2);
        }
    };
    std::thread outThread(reader, outRead, true);
    std::thread errThread(reader, errRead, false);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_TIMEOUT) {
        run.finished = false;
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    outThread.join();
    errThread.join();
    run.flooded = flooded;
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.exitStatus = static_cast<int>(status);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(outRead);
    CloseHandle(errRead);
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
    const std::size_t lastLine = errors.find_last_of('\n');
    run.errorTail = lastLine == std::string::npos ? errors : errors.substr(lastLine + 1);
    std::filesystem::remove_all(folder, error);
    return run;
}

std::optional<std::string> notAnInterpreter(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "there is no such file";
    if (!std::filesystem::is_regular_file(path, error)) return "it is not a program";
    // The Store's alias is a file of no length that opens the Store.
    if (std::filesystem::file_size(path, error) == 0) {
        return "it is the Microsoft Store's alias, which opens the Store instead of running "
               "Python: install Python, or turn the alias off in the system's settings";
    }
    return notAnsweringAsPython(path);
}
