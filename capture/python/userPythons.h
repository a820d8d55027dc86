// After the verdict: the Pythons a program would run, each asked which cv2 it imports and what
// cv2.VideoCapture(k) gets there, within a bound said first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/cameraModes.h"
#include "diagnosis/userPython.h"

// The camera as the trial read it, and what this tool's OpenCV got for a program.
struct PythonCameraAsk {
    int device = 0;
    std::string backend;  // the trial's: the back end the tool's lines name
    CameraMode mode;      // the mode the tool's lines ask for
    ToolRead tool;        // what cv2.VideoCapture(k) gets in this tool's OpenCV
};

// What the asking uses outside tests.
struct PythonWorld {
    std::function<std::vector<PythonCandidate>()> find;
    std::function<ProbeRun(const std::string& interpreter, const std::string& code,
                           const std::vector<std::string>& arguments)>
        run;
    std::string folder;  // the current folder, looked at for a cv2 that shadows OpenCV's
    std::function<bool(const std::string& path)> isFile;
    std::function<bool(const std::string& path)> isFolder;
};

// Each Python is given this long to answer, and this much output.
constexpr double pythonBoundSeconds = 40;
constexpr std::size_t pythonMostBytes = 256 * 1024;

// The real world: the PATH, the current folder, processes with a deadline.
PythonWorld realPythonWorld();

// Asks every Python `world` finds, and `asked` (from --python) where given, about `cameras`;
// says first whom it asks and for how long at most. Nothing is said where no Python is found.
// A cv2.py or cv2 folder in the current folder is told, never run.
Findings askPythons(const std::vector<PythonCameraAsk>& cameras, const std::string& asked,
                    const PythonWorld& world, const Tell& tell);
