// Draws the report's plots as SVG: axes with their units, the data, and a caption in words.
#include "report/svgPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "diagnosis/median.h"
#include "report/htmlText.h"

namespace {

// The drawing: 640 by 260 units, the plot's area inside the axes' labels.
constexpr double width = 640, height = 260;
// SVG's y grows downwards, so `bottom` is the larger number. The plot's area is 560 units wide and
// 192 high.
constexpr double left = 64, right = 624, top = 16, bottom = 208;

// A range of values along one axis.
struct Axis {
    // `to` must differ from `from`: xOf and yOf divide by their difference.
    double from = 0;
    double to = 1;
};

// On an axis from 0 to 100, 25 lands at 64 + 0.25 * 560 = 204. Values beyond the axis are not
// clamped and land outside the plot's area.
double xOf(const Axis& axis, double value) {
    return left + (value - axis.from) / (axis.to - axis.from) * (right - left);
}

// Subtracted from `bottom` so that larger values stand higher: on an axis from 0 to 100, 25 lands
// at 208 - 0.25 * 192 = 160.
double yOf(const Axis& axis, double value) {
    return bottom - (value - axis.from) / (axis.to - axis.from) * (bottom - top);
}

// The decimals are passed through the ".*" of the format. All coordinates go through here, so they
// are rounded to a tenth of a unit unless told otherwise.
std::string number(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into four to ten parts.
double tickStep(double span) {
    // For a span of 73, `rough` is 14.6 and `power` 10: 1 * 10 is too small, 2 * 10 is enough, so
    // the step is 20. The span must be above 0 for the logarithm.
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // 10 is in the list for a `rough` between 5 and 10 powers: 7 gets a step of 10.
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= rough) return step * power;
    }
    return 10 * power;
}

// An axis from 0 that holds `highest` with room above it, ending on a tick.
Axis upTo(double highest) {
    // Written as a negation so that NaN is caught along with 0 and negative values. The axis then
    // runs from 0 to 1.5.
    if (!(highest > 0)) highest = 1;
    const double step = tickStep(highest * 1.1);
    // With `highest` at 66, 66 * 1.1 = 72.6 takes a step of 20, and rounding up to whole steps
    // ends the axis at 80.
    return {0, std::ceil(highest * 1.1 / step) * step};
}

// `style` is put in the tag as it stands, attribute name included, so it must be well-formed
// markup and never text from the report.
std::string line(double x1, double y1, double x2, double y2, const std::string& style) {
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + style + "/>";
}

// Only `text` is escaped. `extra` goes in raw and must begin with its own space, as it follows the
// closing quote of text-anchor.
std::string label(double x, double y, const std::string& text, const std::string& anchor,
                  const std::string& extra = {}) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" + anchor + "\"" +
           extra + ">" + escapeSvgText(text) + "</text>";
}

// The axes, their ticks and their names with units.
std::string axes(const Axis& x, const Axis& y, const std::string& xName, const std::string& yName,
                 int xDecimals, int yDecimals) {
    std::string svg = line(left, bottom, right, bottom, "class=\"axis\"") +
                      line(left, top, left, bottom, "class=\"axis\"");
    const double xStep = tickStep(x.to - x.from);
    // Adding the step again and again gathers rounding errors, which could put the last tick just
    // past the end. A thousandth of a step of tolerance keeps it.
    for (double value = x.from; value <= x.to + xStep / 1000; value += xStep) {
        svg += line(xOf(x, value), bottom, xOf(x, value), bottom + 4, "class=\"axis\"");
        svg += label(xOf(x, value), bottom + 18, number(value, xDecimals), "middle");
    }
    const double yStep = tickStep(y.to - y.from);
    // On this axis each tick is a grid line across the whole plot. Its label sits 4 units lower
    // than the line because SVG places text by its baseline.
    for (double value = y.from; value <= y.to + yStep / 1000; value += yStep) {
        svg += line(left, yOf(y, value), right, yOf(y, value), "class=\"grid\"");
        svg += label(left - 6, yOf(y, value) + 4, number(value, yDecimals), "end");
    }
    svg += label((left + right) / 2, height - 12, xName, "middle");
    // The rotation's centre must be the label's own position, here 16 and 112; with any other
    // centre the turned text would swing away from the axis.
    svg += label(16, (top + bottom) / 2, yName, "middle",
                 " transform=\"rotate(-90 16 " + number((top + bottom) / 2) + ")\"");
    return svg;
}

// Leaves the svg element open: each plot appends its drawing and then "</svg>". The title and the
// caption are put in as text for screen readers, so the caption must be finished before this is
// called.
std::string svgOpen(const std::string& title, const std::string& caption) {
    const std::string w = number(width, 0), h = number(height, 0);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + w + " " + h +
           "\" width=\"" + w + "\" height=\"" + h + "\" role=\"img\"><title>" +
           escapeSvgText(title) + "</title><desc>" + escapeSvgText(caption) + "</desc>";
}

std::string polyline(const std::vector<PlotPoint>& points, const std::string& style) {
    // Also needed by the svg.back() below, which relies on at least one point having been written.
    if (points.empty()) return {};
    std::string svg = "<polyline " + style + " points=\"";
    for (const PlotPoint& point : points) svg += number(point.x) + "," + number(point.y) + " ";
    // Turns the space after the last point into the quote that closes the attribute.
    svg.back() = '"';
    return svg + "/>";
}

// The dashed line of what the data is measured against, across the plot at `y`, named above
// the plot's area beside a piece of it, clear of the data, which runs along it.
std::string reference(SvgPlot& plot, double y, const std::string& name) {
    // Besides returning the markup, this records the line's height and its label's place in
    // `plot`; both stay at their defaults when a plot draws no reference.
    plot.referenceY = y;
    plot.referenceLabel = {right, top - 5};
    // The name's width is estimated at 7 units a character, as the text cannot be measured here.
    // "one period" has 10, so x is 624 - 70 - 8 = 546 and the sample dash runs from 522 to 542.
    const double x = right - 7.0 * static_cast<double>(name.size()) - 8;
    return line(left, y, right, y, "class=\"reference\"") +
           line(x - 24, top - 9, x - 4, top - 9, "class=\"reference\"") +
           label(right, top - 5, name, "end");
}

// At most this many gaps are labelled, each label this many units wide.
constexpr std::size_t mostLabels = 5;
// Compared with the distance between two labels' middles, in drawing units, not in frames.
constexpr double labelWidth = 44;

}  // namespace

// One clock serves the whole series: a single stamp of 0 or less moves all intervals to the
// arrivals, since a difference between two clocks would mean nothing.
std::vector<FrameInterval> frameIntervals(const std::vector<double>& timestampsMs,
                                          const std::vector<double>& arrivalsMs) {
    // The driver's timestamps when every frame has one; the steady clock's otherwise.
    const bool stamped =
        !timestampsMs.empty() && std::all_of(timestampsMs.begin(), timestampsMs.end(),
                                             [](double stamp) { return stamp > 0; });
    const std::vector<double>& times = stamped ? timestampsMs : arrivalsMs;
    std::vector<FrameInterval> intervals;
    // Starts at the second time, so fewer than two times give no intervals.
    for (std::size_t k = 1; k < times.size(); ++k) {
        FrameInterval frame;
        // Frames are numbered from 1 and an interval belongs to the frame that ends it. Times 0,
        // 33 and 66 give frame 2 with 33 ms and frame 3 with 33 ms. The other fields keep their
        // defaults.
        frame.frame = static_cast<int>(k) + 1;
        frame.intervalMs = times[k] - times[k - 1];
        intervals.push_back(frame);
    }
    return intervals;
}

SvgPlot timingPlot(const std::vector<FrameInterval>& frames, double periodMs,
                   const JudgedAges& judged) {
    SvgPlot plot;
    // Twice the period at least, so that the period's line stays well inside the plot: a period of
    // 33 ms gives an axis to 80 when no interval, age or median is above 66. A negative median
    // means none was judged and does not affect the maximum.
    double highest = std::max(periodMs * 2, judged.medianMs);
    std::vector<double> intervals;
    int lost = 0;
    bool aged = false;
    for (const FrameInterval& frame : frames) {
        highest = std::max({highest, frame.intervalMs, frame.ageMs});
        intervals.push_back(frame.intervalMs);
        lost += frame.lostBefore;
        // A negative age means the frame has none; one frame with an age is enough for the grey
        // line and its words.
        aged = aged || frame.ageMs >= 0;
    }
    // With intervals numbered from frame 2, n of them end at frame n + 1. The minimum of 2 keeps a
    // usable axis when there are none.
    const Axis x{0, static_cast<double>(std::max<std::size_t>(frames.size() + 1, 2))};
    const Axis y = upTo(highest);
    // 1. The words first: what a reader who cannot see the plot needs of it.
    plot.caption =
        "Time between consecutive frames for " + std::to_string(frames.size()) +
        " intervals: median " + number(intervals.empty() ? 0 : median(intervals)) +
        " ms, longest " +
        number(intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end())) +
        " ms";
    // The period in whole milliseconds, as the findings below the plot give it.
    plot.caption += periodMs > 0 ? ", against the camera's period of " + number(periodMs, 0) + " ms"
                                 : "; the camera did not say its period";
    // Only the largest gaps are labelled, none over another: many gaps close together would
    // otherwise print their words on top of each other.
    std::vector<std::size_t> gaps;
    // Indices are kept, not copies, because the drawing below looks up its frames by index in
    // `labelled`.
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (frames[k].lostBefore > 0) gaps.push_back(k);
    }
    // Largest first, and stable so that among equal gaps the earlier frame gets its label first.
    std::stable_sort(gaps.begin(), gaps.end(), [&](std::size_t a, std::size_t b) {
        return frames[a].lostBefore > frames[b].lostBefore;
    });
    std::vector<std::size_t> labelled;
    for (std::size_t k : gaps) {
        if (labelled.size() == mostLabels) break;
        // Measured in drawing units, so the spacing in frames depends on the length of the run.
        // With 100 intervals a frame takes 560 / 101 = 5.5 units, and labels must be at least 8
        // frames apart. A gap too close is passed over and smaller ones are still tried.
        const bool clear = std::none_of(labelled.begin(), labelled.end(), [&](std::size_t other) {
            return std::abs(xOf(x, frames[k].frame) - xOf(x, frames[other].frame)) < labelWidth;
        });
        if (clear) labelled.push_back(k);
    }
    if (lost == 0) {
        plot.caption += "; no frame lost";
    } else {
        plot.caption += "; " + std::to_string(lost) + " frames lost in " +
                        std::to_string(gaps.size()) + (gaps.size() == 1 ? " gap" : " gaps") +
                        ", marked";
        if (labelled.size() < gaps.size()) {
            // A gap beside a larger one keeps no label of its own: the words say so.
            plot.caption += ", " + std::to_string(labelled.size()) +
                            " labelled, the largest of those that stand apart";
        }
    }
    if (aged) plot.caption += "; the grey line is each frame's age when the program got it";
    // The wording depends on `aged`: "the dashed grey one" refers back to the grey line named just
    // before, which is mentioned only when there are ages.
    if (judged.medianMs >= 0) {
        plot.caption += std::string(aged ? ", the dashed grey one" : "; the dashed grey line") +
                        " their median of " + number(judged.medianMs, 0) + " ms (" +
                        number(judged.worstMs, 0) + " ms at worst)";
    }
    // Last change to the caption: svgOpen copies it into the drawing next, and anything added
    // later would be missing there.
    plot.caption += ".";
    // 2. The drawing.
    std::string svg =
        svgOpen("Frame timing", plot.caption) + axes(x, y, "frame", "milliseconds", 0, 0);
    if (periodMs > 0)
        svg += reference(plot, yOf(y, periodMs), "period " + number(periodMs, 0) + " ms");
    // Kept apart from the intervals' points because a frame without an age is skipped; the line
    // then joins its neighbours directly.
    std::vector<PlotPoint> ages;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const FrameInterval& frame = frames[k];
        const PlotPoint point{xOf(x, frame.frame), yOf(y, frame.intervalMs)};
        plot.points.push_back(point);
        if (frame.ageMs >= 0) ages.push_back({point.x, yOf(y, frame.ageMs)});
        // Every gap gets its circle and its entry in `marks`, including those that were given no
        // label.
        if (frame.lostBefore > 0) {
            plot.marks.push_back(point);
            svg += "<circle class=\"lost\" cx=\"" + number(point.x) + "\" cy=\"" + number(point.y) +
                   "\" r=\"6\"/>";
        }
        if (std::find(labelled.begin(), labelled.end(), k) != labelled.end()) {
            plot.labels.push_back({point.x, point.y - 9});
            svg += label(point.x, point.y - 9, std::to_string(frame.lostBefore) + " lost", "middle",
                         " class=\"lost-label\"");
        }
    }
    // `medianY` is set only when there is a median to draw.
    if (judged.medianMs >= 0) {
        plot.medianY = yOf(y, judged.medianMs);
        svg += line(left, plot.medianY, right, plot.medianY, "class=\"age-median\"");
    }
    // SVG paints in order, so the ages lie under the intervals' line and the dots come on top of
    // both.
    svg += polyline(ages, "class=\"age\"");
    svg += polyline(plot.points, "class=\"series\"");
    for (const PlotPoint& point : plot.points) {
        svg += "<circle class=\"dot\" cx=\"" + number(point.x) + "\" cy=\"" + number(point.y) +
               "\" r=\"2.5\"/>";
    }
    plot.svg = svg + "</svg>";
    return plot;
}

SvgPlot longReadPlot(const std::vector<RateStretch>& measured,
                     const std::vector<ReadMoment>& moments, double seconds, double trialFps) {
    SvgPlot plot;
    // Each stretch at the rate the long read judged it delivered at: a stall inside it is shaded,
    // not drawn as a lower rate of the frames around it.
    const std::vector<RateStretch>& rates = measured;
    // Starting from the trial's rate keeps its reference line inside the plot even if every
    // stretch was slower.
    double highest = trialFps;
    std::vector<double> fps;
    for (const RateStretch& rate : rates) {
        highest = std::max(highest, rate.fps);
        fps.push_back(rate.fps);
    }
    // At least a second long, so that a read that ended at once still has an axis to divide by.
    const Axis x{0, std::max(seconds, 1.0)};
    const Axis y = upTo(highest);
    int stalls = 0;
    std::string marked;
    for (const ReadMoment& moment : moments) {
        // A moment with a length is a stall, told with its start and duration. One without is a
        // single event, told by its label.
        if (moment.seconds > 0) {
            ++stalls;
            marked += "; no frame from " + number(moment.atSeconds) + " s for " +
                      number(moment.seconds) + " s";
        } else {
            marked += "; " + moment.label + " at " + number(moment.atSeconds) + " s";
        }
    }
    plot.caption = "Frames a second while the camera delivered, over " + number(seconds) +
                   " s of reading on, " + std::to_string(rates.size()) + " stretches: lowest " +
                   number(fps.empty() ? 0 : *std::min_element(fps.begin(), fps.end())) +
                   " fps, median " + number(fps.empty() ? 0 : median(fps)) + " fps";
    if (trialFps > 0) plot.caption += ", against the trial's " + number(trialFps) + " fps";
    plot.caption += stalls == 0 && marked.empty() ? "; nothing shaded or marked" : marked;
    plot.caption += ".";
    std::string svg = svgOpen("Long read", plot.caption) +
                      axes(x, y, "seconds since the long read began", "frames a second", 0, 0);
    for (const ReadMoment& moment : moments) {
        const double from = xOf(x, moment.atSeconds);
        if (moment.seconds > 0) {
            // A stall that reaches past the end of the axis is cut there. In a read of 60 s, one
            // at 57 s lasting 5 s is shaded from 596 to 624, not beyond the plot. The shades are
            // written before the series, so the line stays visible over them.
            const double to = xOf(x, std::min(moment.atSeconds + moment.seconds, x.to));
            plot.shades.push_back({from, to - from});
            svg += "<rect class=\"stall\" x=\"" + number(from) + "\" y=\"" + number(top) +
                   "\" width=\"" + number(to - from) + "\" height=\"" + number(bottom - top) +
                   "\"/>";
        } else {
            plot.marks.push_back({from, top});
            svg += line(from, top, from, bottom, "class=\"moment\"");
            svg += label(from + 3, top + 12, moment.label, "start", " class=\"moment-label\"");
        }
    }
    if (trialFps > 0)
        svg += reference(plot, yOf(y, trialFps), "trial " + number(trialFps) + " fps");
    // Each stretch's rate held flat across it, as a step.
    std::vector<PlotPoint> steps;
    // Two points at the same height for each stretch make it flat, and the line to the next
    // stretch makes the step. `plot.points` gets the middle instead: 10 s to 20 s on an axis of 60
    // s gives x = 64 + 15 / 60 * 560 = 204.
    for (const RateStretch& rate : rates) {
        plot.points.push_back({xOf(x, rate.atSeconds + rate.seconds / 2), yOf(y, rate.fps)});
        steps.push_back({xOf(x, rate.atSeconds), yOf(y, rate.fps)});
        steps.push_back({xOf(x, std::min(rate.atSeconds + rate.seconds, x.to)), yOf(y, rate.fps)});
    }
    svg += polyline(steps, "class=\"series\"");
    plot.svg = svg + "</svg>";
    return plot;
}

SvgPlot agePlot(const std::vector<AgeColumn>& columns, double periodMs) {
    SvgPlot plot;
    double highest = periodMs;
    for (const AgeColumn& column : columns) {
        // Ages without a median are not drawn, so they must not stretch the axis either.
        if (column.medianMs < 0) continue;
        for (double age : column.agesMs) highest = std::max(highest, age);
    }
    const Axis y = upTo(highest);
    // Each column gets an equal share of the width: four get 140 units each. Without columns the
    // divisor is 1 instead of 0.
    const double slot =
        (right - left) / static_cast<double>(std::max<std::size_t>(1, columns.size()));
    plot.caption = "How old each frame was when the program had it, read by read";
    // The columns' markup is collected apart, because the loop also extends the caption, which has
    // to be complete before the svg element is opened.
    std::string svg;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const AgeColumn& column = columns[k];
        // The half puts the column in the middle of its slot: the first of four stands at 64 + 140
        // * 0.5 = 134.
        const double middle = left + slot * (static_cast<double>(k) + 0.5);
        svg += label(middle, bottom + 18, column.name, "middle");
        // Ages the read told no median of were not judged: not drawn.
        if (column.agesMs.empty() || column.medianMs < 0) {
            svg += label(middle, bottom - 8, "no ages", "middle", " class=\"moment-label\"");
            plot.caption += "; " + column.name + ": no ages told";
            continue;
        }
        for (double told : column.agesMs) {
            // A driver that stamps a frame as it was due runs ahead of the clock: as fresh as any.
            const double age = std::max(0.0, told);
            plot.points.push_back({middle, yOf(y, age)});
            svg += "<circle class=\"frame\" cx=\"" + number(middle) + "\" cy=\"" +
                   number(yOf(y, age)) + "\" r=\"2.5\"/>";
        }
        const double medianMs = column.medianMs;
        // Here `marks` holds the medians and `points` the single ages.
        plot.marks.push_back({middle, yOf(y, medianMs)});
        // A quarter of the slot to either side, so the medians of neighbouring columns never
        // touch: with four columns the first runs from 99 to 169.
        svg += line(middle - slot / 4, yOf(y, medianMs), middle + slot / 4, yOf(y, medianMs),
                    "class=\"series\"");
        plot.caption += "; " + column.name + ": median " + number(medianMs, 0) + " ms";
    }
    plot.caption += periodMs > 0 ? "; the camera's period is " + number(periodMs, 0) + " ms." : ".";
    // The axes go first, so that the frames are drawn over them.
    std::string drawn = svgOpen("Frame age", plot.caption) +
                        line(left, bottom, right, bottom, "class=\"axis\"") +
                        line(left, top, left, bottom, "class=\"axis\"");
    // The ticks are drawn here and not by axes(), which would put numbers along the bottom where
    // this plot has the columns' names.
    const double yStep = tickStep(y.to - y.from);
    for (double value = y.from; value <= y.to + yStep / 1000; value += yStep) {
        drawn += line(left, yOf(y, value), right, yOf(y, value), "class=\"grid\"");
        drawn += label(left - 6, yOf(y, value) + 4, number(value, 0), "end");
    }
    drawn += label(16, (top + bottom) / 2, "age, ms", "middle",
                   " transform=\"rotate(-90 16 " + number((top + bottom) / 2) + ")\"");
    // Written before the columns are appended, so that the frames and medians lie over the
    // period's line.
    if (periodMs > 0) drawn += reference(plot, yOf(y, periodMs), "one period");
    plot.svg = drawn + svg + "</svg>";
    return plot;
}
