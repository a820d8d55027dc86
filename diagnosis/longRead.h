// What a camera met when read on for minutes after its trial: the record the long read keeps
// (its events as findings with their moments, its rate over time) and what the tool makes of it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/finding.h"

// The frames of one stretch of the long read.
struct RateInterval {
    double atSeconds = 0;  // its start, in seconds since the long read began
    double seconds = 0;
    long long frames = 0;
    double medianAgeMs = -1;  // how old its frames were when the program got them; -1: not told
};

// One camera's long read.
struct LongReadRecord {
    int device = -1;
    std::string backend;        // "V4L2", "DSHOW"
    double plannedSeconds = 0;  // --duration
    double trialFps = 0;        // the rate the trial measured
    double setFps = 0;          // the rate the camera was set to; 0: not told
    double trialAgeMs = -1;     // the trial's frames' age, median; -1: not told
    double stallAfterSeconds = 1;
    double seconds = 0;  // how long it ran
    long long frames = 0;
    double awaySeconds = 0;  // inside stalls, and while the camera was gone
    std::vector<RateInterval> intervals;
    // "long.stall", "long.gone", "long.slow", "long.aged", "long.lost", in the order they ended,
    // each with "at" (seconds since the long read began)
    Findings events;
    int failedReads = 0;
    int selectTimeouts = 0;  // OpenCV's "select() timeout" warnings
    int otherWarnings = 0;   // OpenCV's other warnings
    std::string firstWarning;
    bool stopped = false;  // ended early by Ctrl+C or SIGTERM
    // The number it came back under the first time it went away and came back as another one;
    // none when it never did.
    std::optional<int> cameBackAs;
    std::optional<long long> memoryStartKb;
    std::optional<long long> memoryEndKb;
};

// Gaps longer than this are a stall: four of the camera's periods, at least a second.
double stallThreshold(double fps);

// How long a rate must stay low, or frames old, before it is an event.
constexpr double lastingSeconds = 5;

// The frames per minute: each whole minute's rate, the last one with the rest of the read that
// is shorter than a minute; the whole read's when it is shorter than a minute.
std::vector<double> ratesPerMinute(const LongReadRecord& record);

// Each stretch's rate while the camera delivered: its frames over its seconds less those a stall
// or an absence took, so that a stall is told as such and not as a lower rate of the frames
// around it; none for a stretch that was away for all but half a second of it.
std::vector<std::optional<double>> deliveringRates(const LongReadRecord& record);

// Whether the camera stalled, went away or fell behind.
bool eventful(const LongReadRecord& record);

// What comes after the events: "long.summary", then "long.quiet" when frames came all the time,
// or the lines a program needs for what happened ("long.code-retry", "long.code-reopen",
// "long.wait-bound", "long.find-again"). `persistentPaths` are the links that name the camera
// whatever its number, `openedByPath` whether OpenCV read it through the first of them, `holders`
// the programs that hold its old node open (name by process id).
Findings judgeLongRead(const LongReadRecord& record,
                       const std::vector<std::string>& persistentPaths,
                       std::optional<bool> openedByPath,
                       const std::map<long, std::string>& holders = {});

// The summary's figures, for the report.
Facts longReadSummary(const LongReadRecord& record);
