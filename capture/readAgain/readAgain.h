// After the trial: the camera read again the ways a user's program would read it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "capture/modeRead.h"
#include "diagnosis/cameraFormats.h"
#include "diagnosis/defaultBackend.h"
#include "diagnosis/finding.h"

// What the trial read, for the reads that follow it.
struct TrialRead {
    int deviceIndex = 0;
    std::string backend;  // "V4L2"
    int framesRead = 0;
    bool failureExplained = false;  // why it failed is known already: nothing to read again
    double fps = 0;                 // the rate the frames came at
    int frameType = -1;             // the OpenCV type of its frames; -1 when none came
    TakenFormat taken;
    std::vector<FormatOffer> offers;
    // A program that names no back end reads through Media Foundation, not the trial's.
    bool programsReadThroughMediaFoundation = false;
};

// What a program that names no back end read of the camera after the trial, where OpenCV's
// default back end is not the trial's and opened it.
struct DefaultRead {
    std::string backend;  // the back end OpenCV opened it through: "GSTREAMER", or the trial's
    int frames = 0;
    cv::Size size;   // of its frames
    double fps = 0;  // the rate they came at; 0 below two frames
};

// How long each read may take before the tool stops waiting for it.
struct ReadLimits {
    std::chrono::milliseconds defaultBackend{std::chrono::seconds(30)};
    std::chrono::milliseconds mode{std::chrono::seconds(15)};
    // A Media Foundation open longer than this, more than a few seconds, is tried again without
    // its hardware transforms.
    std::chrono::milliseconds slowOpen{std::chrono::seconds(5)};
};

// Reads camera `trial.deviceIndex` again, telling each step before it starts and what it gave
// as it ends. After a trial that read frames: what OpenCV's default back end gives, when it is
// not the trial's, then the modes the camera offers beyond what the trial took, proven, with
// the code for the best that delivered. After a trial that read none, for a reason not known:
// the modes the camera offers, best first, until one delivers. Nothing after a trial whose
// failure was explained (a camera gone, a pipeline not set up, a feed that stopped): every
// read would fail the same way. `camerasIn` lists the back ends
// OpenCV tries for a camera without one named, in order.
// A back end that OpenCV passed over is asked why, once the camera is free again, by `askWhy`.
// Gives what the default back end read, where it was read and opened the camera.
using RefusalAsker = std::function<std::optional<BackendRefusal>(
    const std::string& backend, int deviceIndex, std::chrono::milliseconds limit)>;
std::optional<DefaultRead> readAgain(const TrialRead& trial, const CameraOpener& open,
                                     const std::vector<int>& camerasIn, const Tell& tell,
                                     const ReadLimits& limits = {},
                                     const RefusalAsker& askWhy = askWhyRefused);
