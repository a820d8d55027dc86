// Running a user's Python on the tool's probe: finding the interpreters a program would run,
// and running one from an empty folder of the tool's own, within a bound of time and output.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/userPython.h"

// The interpreters a program run here would get: python3 on the PATH, python where that is
// another, the system's own where it differs from both; each named once.
std::vector<PythonCandidate> findPythons();

// Runs `interpreter -c code arguments...` from a new empty folder, with the interpreter told
// not to look in the folder it runs from, PYTHONSTARTUP unset and OpenCV's log quiet; reads at
// most `mostBytes` of its standard output, and ends it (its whole process group) when it writes
// more or outlasts `limit`.
ProbeRun runPython(const std::string& interpreter, const std::string& code,
                   const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                   std::size_t mostBytes);

// Why `path`, given with --python, is no Python interpreter ("no such file", "not executable",
// "it did not answer as Python does"); none when it answers as one.
std::optional<std::string> notAnInterpreter(const std::string& path);

// How long a program named with --python is given to answer as Python does.
constexpr double pythonCheckSeconds = 15;

// Why the program at `path` is no Python interpreter when it does not answer a question of
// Python's own within pythonCheckSeconds; none when it answers as one.
std::optional<std::string> notAnsweringAsPython(const std::string& path);
