// How old the frames are that a program gets at its own pace (it reads, then works on the frame
// for a while), read as it comes and with each way of getting fresher ones; which way is worth
// its cost on this camera.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/finding.h"
#include "diagnosis/libraryMessages.h"
#include "diagnosis/remedies.h"

// One frame as the program got it, in milliseconds.
struct HandedFrame {
    double handedMs = 0;     // the steady clock when the program had the frame
    double timestampMs = 0;  // the driver's time of the frame on that clock; 0 or less: not told
};

// One read of the camera at the program's pace.
struct PaceRead {
    std::string backend;   // "V4L2", "GSTREAMER"
    std::string remedy;    // one of `remedies`
    std::string pipeline;  // GStreamer: the pipeline read; empty otherwise
    bool opened = false;
    bool finished = true;               // false when the read did not end in time
    std::optional<bool> bufferSizeSet;  // what set(CAP_PROP_BUFFERSIZE, 1) returned, if asked
    double buffers = -1;                // what get(CAP_PROP_BUFFERSIZE) said after; -1: none
    int grabsPerFrame = 1;              // grab-ahead: how many grabs each frame took
    std::vector<HandedFrame> frames;    // in the order the program got them
    double seconds = 0;                 // how long the frames were read for
    double periodMs = 0;                // the period read in, where not the camera's; 0: its
    std::string error;                  // what the library raised, or why it did not open
    LibraryMessages library;            // what the libraries wrote meanwhile
};

// What the frames of one read were, by the driver's timestamps.
struct AgeFigures {
    int frames = 0;
    double medianMs = -1;  // -1: the timestamps are not on the steady clock, or not told
    double worstMs = -1;
    double fps = 0;         // frames a second the program got
    long long skipped = 0;  // frames the camera made that the program never got
    double stallMs = 0;     // the longest wait for a frame beyond the work, when a stall; 0: none
    double aheadMs = 0;     // how far ahead of the clock the driver stamped a frame, at most
};

// The figures of `read`, whose camera makes a frame every `periodMs` (0: not known; the
// skipped frames are then not counted), or every `read.periodMs` where that is told. The first
// frames wait for the stream to start and for the queue to fill: the first `warmUp`, or the
// granted queue's length and one more where that many leave two, are left out. With `workMs`
// (the program's work after each frame), a wait for a frame beyond it of 2 s and
// ten periods at least is a stall.
AgeFigures ageFigures(const PaceRead& read, double periodMs, std::size_t warmUp = 2,
                      double workMs = -1);

// "fresh.read": what a read at the pace of `workMs` a frame gave, with its figures.
Finding paceReadFinding(int device, const PaceRead& read, const AgeFigures& figures, double workMs,
                        double periodMs);

// The remedy among `reads` that gives the freshest frames at the least cost, when one is
// clearly fresher than reading as it comes (by half a period, and 20 ms, or more), gives
// the program at least as many frames a second (less 15 %), was read on the same back end, and
// leaves frames no older than the work of `workMs` a frame and three periods besides. None when
// reading as it comes was not measured, or nothing beats it.
std::optional<std::size_t> freshestRemedy(const std::vector<PaceRead>& reads,
                                          const std::vector<AgeFigures>& figures, double periodMs,
                                          double workMs);

// The findings of the reads at the pace of `workMs`: one "fresh.read" each, then "fresh.best"
// with the remedy's lines in C++ and in Python ("fresh.code", one a line, each with its place),
// or "fresh.none" saying why none is named. `opening` holds the "mode" and the "order" of its
// properties that the lines open the camera with, where the trial asked for one.
Findings judgeFreshness(int device, double workMs, double periodMs,
                        const std::vector<PaceRead>& reads, const Facts& opening = Facts());

// "fresh.buffer-one": after a trial whose frames stood queued (typically `trialAgeMs` old),
// what CAP_PROP_BUFFERSIZE 1 gave at the trial's pace (`workMs` a frame): the back end's
// answer, the buffers granted, and the frames' age then; none when `read` told no ages.
std::optional<Finding> bufferOneProof(int device, double trialAgeMs, double workMs, double periodMs,
                                      const PaceRead& read);
