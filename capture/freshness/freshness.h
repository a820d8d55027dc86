// After the verdict: how old the frames are that a program working on each of them gets, read
// as they come and with each remedy, on this camera, within a bound said first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/freshness/paceRead.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/frameAge.h"

// The camera to read, as its trial read it.
struct FreshnessCamera {
    int deviceIndex = 0;
    int api = 0;                     // the trial's back end
    std::optional<CameraMode> mode;  // the mode the trial asked for, if one
    CameraMode taken;                // the mode it read in
    double periodMs = 0;             // the camera's period; 0 when not known
    std::string node;                // "/dev/video0", for a GStreamer pipeline; empty: none
    // The back end cv::VideoCapture(k) opened the camera through after the trial, where it is
    // not the trial's own ("GSTREAMER", "MSMF"); empty: the trial's, or not known.
    std::string programBackend;
};

// Camera `deviceIndex` as its trial read it, through this platform's camera back end: the mode
// asked (if one) and the mode it took.
FreshnessCamera freshnessCamera(int deviceIndex, const std::optional<CameraMode>& mode,
                                const TakenFormat& taken);

// What the reads use outside tests.
struct FreshnessWorld {
    CameraOpener open = openCamera;
    PipelineOpener openPipeline;
    std::function<std::optional<PaceRead>(const std::string& pipeline, double workMs,
                                          double seconds)>
        pipelineAges;
    // Frames are taken for this long at least in each read, and for three times the work.
    double shortestWindowSeconds = 2;
};

// The world outside tests: the real cameras, GStreamer where built in.
FreshnessWorld realFreshnessWorld();

// What was read and what was made of it.
struct Freshness {
    double workMs = 0;
    double periodMs = 0;
    std::vector<PaceRead> reads;
    Findings findings;  // told as they were made
};

// The added reads take at most this long in all, bar a camera that hangs.
constexpr double freshnessBudgetSeconds = 20;

// Reads `camera` as a program that works `workMs` on each frame: through the trial's back end
// as the frames come, with CAP_PROP_BUFFERSIZE 1, grabbing the queue's length + 1 times, and
// with a reader thread; then as cv::VideoCapture(k) reads it when that is another back end
// (`camera.programBackend`; GStreamer: OpenCV's own pipeline, and one that drops old frames in
// the trial's mode). Says
// first what it reads and for how long; tells each read's figures, then the remedy worth it
// with its lines, or why none is named.
Freshness readForFreshness(const FreshnessCamera& camera, double workMs,
                           const FreshnessWorld& world, const Tell& tell);

// After a trial whose frames stood queued: CAP_PROP_BUFFERSIZE 1 read at the trial's pace
// (`workMs` a frame), and what it gave; none when it told nothing.
std::optional<Finding> proveBufferOne(const FreshnessCamera& camera, double trialAgeMs,
                                      double workMs, const CameraOpener& open, const Tell& tell);
