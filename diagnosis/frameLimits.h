// The limits that the checks of frames' ages and gaps share: a trial's, a long read's and the
// reads at a program's pace judge by the same ones.
#pragma once

// Frames no older than this many periods were taken as they came: nothing needs curing.
constexpr double freshPeriods = 1.5;
// A frame read as it comes (the trial, the long read) older than this was stamped on a clock
// other than the steady one: its age says nothing.
constexpr double longestAgeAsReadMs = 10000;
// At a program's pace the frames may wait longer: a program that works 10 s on a frame behind
// a queue of 10 may see frames 100 s old. Older than this, the clock is another one.
constexpr double longestAgeAtWorkMs = 120000;
// At 1000 fps, a day's frames: a broken driver's times may lie years apart, and no gap counts
// more than this.
constexpr double mostFramesInAGap = 86400.0 * 1000;
// The share of a rate that frames must come at to keep up with it.
constexpr double keptShare = 0.85;
