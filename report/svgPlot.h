// The report's plots, drawn as SVG by the tool: the trial's frame timing and a long read's rate.
#pragma once

#include <string>
#include <vector>

// A point in the plot's own units and where it is drawn.
struct PlotPoint {
    double x = 0;  // in the SVG's units, from the left
    double y = 0;  // in the SVG's units, from the top
};

// One frame of the trial as its plot shows it.
struct FrameInterval {
    int frame = 0;          // the frame's number, from 1; its interval is since the one before
    double intervalMs = 0;  // since the frame before, by the driver's timestamps when told
    int lostBefore = 0;     // frames the checks found lost in the gap before it; 0: none
    double ageMs = -1;      // how old it was when read; -1 when the checks did not judge it
};

// A stretch of a long read: its rate.
struct RateStretch {
    double atSeconds = 0;
    double seconds = 0;
    double fps = 0;
};

// A stretch of a long read with no frame, shaded, or a moment marked ("gone", "back").
struct ReadMoment {
    double atSeconds = 0;
    double seconds = 0;  // 0 for a moment
    std::string label;
};

// A plot: its SVG, its caption in words, and where its data was drawn.
struct SvgPlot {
    std::string svg;
    std::string caption;
    std::vector<PlotPoint> points;  // one a frame, or one a stretch
    std::vector<PlotPoint> marks;   // frames lost, or moments marked
    std::vector<PlotPoint> labels;  // where the words of the marks that have them stand
    std::vector<PlotPoint> shades;  // each shaded stretch: x where it starts, y its width
    double referenceY = -1;         // the camera's period, or the trial's rate; -1 when none
    double medianY = -1;            // the frames' median age, as the checks told it; -1: none
    PlotPoint referenceLabel{};     // where that line's name stands (its right end)
};

// Each frame's interval from the frames' times (`timestampsMs` the driver's, `arrivalsMs` the
// steady clock's when the driver gives none); what was lost before it and its age are for
// the checks to say.
std::vector<FrameInterval> frameIntervals(const std::vector<double>& timestampsMs,
                                          const std::vector<double>& arrivalsMs);

// The frames' ages as the checks judged them; -1 each where they did not.
struct JudgedAges {
    double medianMs = -1;
    double worstMs = -1;
};

// The trial's frames, each interval against the camera's own period (`periodMs`, 0 when not
// known), lost frames marked, and the frames' age where judged, their median across.
SvgPlot timingPlot(const std::vector<FrameInterval>& frames, double periodMs,
                   const JudgedAges& ages = {});

// A long read of `seconds`: the rate a stretch at a time while the camera delivered, as the long
// read judged it, against the trial's (`trialFps`),
// the stretches without frames shaded, and the moments marked.
SvgPlot longReadPlot(const std::vector<RateStretch>& rates, const std::vector<ReadMoment>& moments,
                     double seconds, double trialFps);

// One read at a program's pace as the age plot shows it: its short name and the ages of the
// frames it counted.
struct AgeColumn {
    std::string name;  // "as they come", "BUFFERSIZE 1"
    std::vector<double> agesMs;
    double medianMs = -1;  // the median the read's sentence told; -1: it told no ages
};

// The frames' ages of each read, a column a read, each median marked, against the camera's
// period (`periodMs`, 0 when not known).
SvgPlot agePlot(const std::vector<AgeColumn>& columns, double periodMs);
