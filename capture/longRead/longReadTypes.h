// What the long read is given, what it asks of the world and what it hands the calling thread:
// the types the long read and each camera's reader share.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diagnosis/cameraModes.h"
#include "diagnosis/finding.h"
#include "diagnosis/longRead.h"

namespace cv {
class VideoCapture;
}

// A camera to read on, with what its trial measured.
struct LongReadCamera {
    int deviceIndex = -1;
    std::optional<CameraMode> mode;  // asked before the first read, as the trial asked it
    std::string backend;             // the trial's: "V4L2"
    double trialFps = 0;
    double trialAgeMs = -1;
    double setFps = 0;  // the rate the camera was set to, as the back end reported it; 0: not told
};

// How long things may take.
struct LongReadLimits {
    double seconds = 0;              // --duration
    double recoverySeconds = 60;     // trying a failed camera again and reopening it
    double retryPauseSeconds = 0.5;  // between two tries to open it again
    double intervalSeconds = 10;     // the stretch each rate is kept for
};

// What the long read asks of the world; a test fakes each.
struct LongReadWorld {
    // Opens camera `index` through the tool's back end (a capture that is not open when it could
    // not).
    std::function<std::shared_ptr<cv::VideoCapture>(int index)> open;
    // What stays the same of camera `index` across a replug; empty when it cannot be told.
    std::function<std::string(int index)> identify;
    // The number of the camera with `identity` now; none while it is gone.
    std::function<std::optional<int>(const std::string& identity)> whereNow;
    std::function<double()> now;        // seconds on the steady clock
    std::function<void(double)> pause;  // waits that long
    std::function<bool()> stopAsked;    // Ctrl+C or SIGTERM came
    // Once a stop is asked: cuts short the wait for a frame of the reader on `thread`, as the
    // signal would have had it come to that thread; empty where nothing needs to.
    std::function<void(std::thread& thread)> interrupt;
    std::function<std::optional<long long>()> memoryKb;  // the tool's own resident memory
};

// How far one camera's long read is, for the progress line.
struct LongReadProgress {
    int device = -1;
    double elapsedSeconds = 0;
    double totalSeconds = 0;
    long long frames = 0;
    double recentFps = 0;  // over the last few seconds
    int events = 0;
    bool finished = false;
    double lastFrameSeconds = -1;  // the moment of its last frame; -1 before the first
    double sinceFrameSeconds = 0;  // how long it has given no frame, on the clock
    double stallAfterSeconds = 1;  // a stall's threshold for this camera
    bool silent = false;           // no frame for longer than that
    bool gone = false;             // its node went away, and it is looked for
};

// What the calling thread does with what the readers found, as text for standard error (written
// there even while what libraries write is diverted); each may be left empty.
struct LongReadWatch {
    // The line of camera `k`'s finding: an event as it ends, or what is tried and how long it
    // may take.
    std::function<std::string(std::size_t k, const Finding&)> line;
    // The progress, asked a few times a second, for a terminal `columns` wide where standard
    // error really goes (none when it is no terminal); "" when nothing is to be written now.
    std::function<std::string(const std::vector<LongReadProgress>&, std::optional<int> columns)>
        progress;
    // Whatever else the calling thread does now and then (the kernel's lines are read here).
    std::function<void()> everyTurn;
    // The kernel's lines of camera `k` between two moments, to go with an event.
    std::function<std::vector<std::string>(std::size_t k, double from, double to)> kernelLines;
};
