// Builds the HTML report from the JSON report's document, the pictures and the frame times.
#include "report/htmlReport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "capture/trial/trialSteps.h"
#include "diagnosis/remedies.h"
#include "diagnosis/words/longReadSentences.h"
#include "diagnosis/words/sentences.h"
#include "report/htmlText.h"
#include "report/pictureBytes.h"
#include "report/runOutcome.h"
#include "report/svgPlot.h"

namespace {

// Scripts, requests and frames are all forbidden; pictures come from the file itself.
const char* const contentPolicy =
    "default-src 'none'; img-src data:; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'";

// The page's only style sheet, written inline because the content policy lets no other load. The
// names are shared with the code below: verdictHtml takes "ok", "warn" or "bad" as its shade,
// settingsSection uses "pair", and sentenceHtml uses "language". The svg rules reach the plots
// because their markup stands in the page itself, not in an img. The raw string ends at the first
// closing bracket followed by a double quote, so no rule may hold that pair.
const char* const style = R"(
body { font: 15px/1.45 system-ui, sans-serif; max-width: 60rem; margin: 2rem auto; padding: 0 1rem; color: #1d1d1f; }
h1 { font-size: 1.6rem; } h2 { font-size: 1.25rem; margin-top: 2rem; border-bottom: 1px solid #ddd; }
.verdict { font-size: 1.2rem; font-weight: 600; padding: .6rem .9rem; border-radius: 6px; }
.ok { background: #e3f5e1; } .bad { background: #fde4e1; } .warn { background: #fff1cc; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: .2rem 1rem; }
dt { color: #555; } dd { margin: 0; overflow-wrap: anywhere; }
figure { margin: 1rem 0; } figcaption { color: #444; font-size: .9rem; max-width: 640px; }
img { max-width: 100%; height: auto; border: 1px solid #ccc; }
.pair { display: flex; gap: .5rem; flex-wrap: wrap; } .pair figure { margin: 0; }
li { margin: .35rem 0; overflow-wrap: anywhere; }
pre { background: #f4f4f6; padding: .5rem .7rem; overflow-x: auto; white-space: pre-wrap; }
.language { font-size: .8rem; color: #666; margin: .3rem 0 0; }
table { border-collapse: collapse; } td, th { border: 1px solid #ddd; padding: .2rem .5rem; text-align: left; }
svg { max-width: 100%; height: auto; } svg text { font: 11px sans-serif; fill: #333; }
svg .axis { stroke: #333; } svg .grid { stroke: #e4e4e4; }
svg .series { fill: none; stroke: #1f6fb2; stroke-width: 1.5; } svg .dot { fill: #1f6fb2; }
svg .age { fill: none; stroke: #999; stroke-dasharray: 2 2; }
svg .age-median { stroke: #777; stroke-dasharray: 8 4; }
svg .reference { stroke: #2a8a2a; stroke-dasharray: 6 4; }
svg .lost { fill: none; stroke: #c62828; stroke-width: 2; } svg .lost-label { fill: #c62828; }
svg .stall { fill: #f4b400; fill-opacity: .3; } svg .moment { stroke: #c62828; }
svg .moment-label { fill: #c62828; }
)";

// Fixed decimals, one by default: 12.94 gives "12.9" and 30 gives "30.0". snprintf cuts what does
// not fit in the 32 bytes, so a huge value is shortened and does not overrun the buffer.
std::string number(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Rows come out in the order given. Labels and values are both escaped here, so callers pass plain
// text; text escaped beforehand would show its entities on the page.
std::string details(const Details& rows) {
    std::string html = "<dl>";
    for (const auto& [label, value] : rows) {
        html += "<dt>" + escapeText(label) + "</dt><dd>" + escapeText(value) + "</dd>";
    }
    return html + "</dl>\n";
}

// A finding of the JSON document as its sentence; one that gives program lines (its "code") as
// its words, then each language's lines in a block of their own that copies cleanly.
std::string sentenceHtml(const Facts& finding) {
    // A finding without facts gets an empty object, and facts of another type are not searched for
    // "code", since value() throws on anything but an object.
    const Facts facts = finding.value("facts", Facts::object());
    const Facts code = facts.is_object() ? facts.value("code", Facts()) : Facts();
    // Most simply told case: without program lines the stored sentence is the whole text.
    if (!code.is_array() || code.empty()) return escapeText(finding.value("sentence", ""));
    // The words are built anew from the identifier and the facts rather than taken from
    // "sentence", so that the lines can follow in their own blocks after the colon.
    std::string html = escapeText(wordsOf({finding.value("id", ""), facts})) + ":";
    for (const Facts& lines : code) {
        if (!lines.is_object()) continue;
        html += "<p class=\"language\">" + escapeText(lines.value("language", "")) +
                "</p><pre><code>" + escapeText(lines.value("lines", "")) + "</code></pre>";
    }
    return html;
}

// The verdict as the dialogue writes it, a line each; `shade` its colour ("ok", "warn", "bad").
std::string verdictHtml(bool compatible, const std::string& shade) {
    // The verdict is caught in a string stream, so the page takes its words from writeVerdict and
    // holds no second wording of its own. Each line is escaped alone and joined by a break:
    // "A\nB\n" becomes A, break, B, as getline gives no extra line for the closing newline.
    std::ostringstream verdict;
    writeVerdict(verdict, compatible);
    std::string html = "<p class=\"verdict " + shade + "\">";
    std::istringstream lines(verdict.str());
    std::string line;
    for (bool first = true; std::getline(lines, line); first = false) {
        html += (first ? "" : "<br>") + escapeText(line);
    }
    return html + "</p>\n";
}

// The findings of one section of the page, in the order told.
std::string findingsList(const Facts& findings, Section section) {
    // Picks by identifier alone, so the same array can be passed once per section, as trialBody
    // does for three of them. When nothing belongs to the section the result is empty, without
    // even the list's own tags, and trialBody relies on that to leave out a heading.
    std::string html;
    for (const Facts& finding : findings) {
        if (sectionOf(finding.value("id", "")) != section) continue;
        html += "<li>" + sentenceHtml(finding);
        // Every line the kernel logged of an event, where its sentence gives only the first.
        const Facts kernel =
            finding.value("facts", Facts::object()).value("kernel", Facts::array());
        if (kernel.size() > longReadSentences::kernelLinesShown) {
            html += "<ul class=\"kernel\">";
            // Each entry has to be a string: get throws on any other type.
            for (const Facts& line : kernel) {
                html += "<li><code>" + escapeText(line.get<std::string>()) + "</code></li>";
            }
            html += "</ul>";
        }
        html += "</li>\n";
    }
    return html.empty() ? std::string() : "<ul>\n" + html + "</ul>\n";
}

// `size` brought down to at most `widest` pixels wide, its proportions kept.
cv::Size shownSize(cv::Size size, int widest) {
    // A picture is not enlarged: one already narrow enough keeps its size.
    if (size.width <= widest) return size;
    // 1920x1080 at a widest of 640 gives 1080 * 640 / 1920 = 360, so 640x360. A very flat picture,
    // such as 2000x1, would round to a height of 0, which cv::resize refuses, hence the least
    // height of 1.
    return {widest, std::max(1, static_cast<int>(std::lround(size.height * widest /
                                                             static_cast<double>(size.width))))};
}

// The image is embedded as a data: address, the one source of pictures the content policy allows.
// An empty frame, or one of a depth jpegOf does not handle, gives a sentence in its place, so the
// page is still complete.
std::string picture(const cv::Mat& frame, int widest, const std::string& alt) {
    const std::string jpeg = jpegOf(frame, widest);
    if (jpeg.empty()) return "<p>The picture could not be encoded here.</p>";
    // Worked out from the frame and not from the encoded bytes; jpegOf shrinks with the same
    // shownSize, so the width and height written here match the picture inside.
    const cv::Size shown = shownSize(frame.size(), widest);
    return "<img src=\"data:image/jpeg;base64," + base64(jpeg) + "\" width=\"" +
           std::to_string(shown.width) + "\" height=\"" + std::to_string(shown.height) +
           "\" alt=\"" + escapeAttribute(alt) + "\">";
}

// The plot's svg goes in as markup, unescaped, so any outside text in it must be escaped where it
// is drawn. Only the caption is escaped here.
std::string figure(const SvgPlot& plot) {
    return "<figure>" + plot.svg + "<figcaption>" + escapeText(plot.caption) +
           "</figcaption></figure>\n";
}

// A missing width or height reads as 0, so an empty object gives "0x0".
std::string sizeText(const Facts& size) {
    return std::to_string(size.value("width", 0)) + "x" + std::to_string(size.value("height", 0));
}

// Looks the device up by its "index" member, not by its place in the list, and gives its number
// and listed name, such as "2 - " and the name. A device that is not listed gives the bare number.
std::string label(const Facts& report, int device) {
    for (const Facts& entry : report.value("devices", Facts::array())) {
        if (entry.value("index", -1) == device) {
            return std::to_string(device) + " - " + entry.value("label", "");
        }
    }
    return std::to_string(device);
}

// The trial's frames drawn, with what the timing checks judged of them as they told it: the
// period, the frames lost in each gap they found, the ages where they judged them.
SvgPlot timing(const TrialPage& page, const Facts& trial) {
    // The two lists are filled together, so the same position in both speaks of the same frame.
    std::vector<double> stamps, arrivals;
    for (const FrameTiming& frame : page.frames) {
        stamps.push_back(frame.timestampMs);
        arrivals.push_back(frame.arrivedMs);
    }
    std::vector<FrameInterval> frames = frameIntervals(stamps, arrivals);
    // The check with contains has to come first: operator[] on a const object requires the key to
    // exist. A rate of 0 means unknown and leaves the period at 0 instead of dividing by it; 30
    // fps gives 33.3 ms.
    const double fps = trial.contains("taken") ? trial["taken"].value("fps", 0.0) : 0.0;
    double period = fps > 0 ? 1000.0 / fps : 0;
    const Facts judged = trial.value("timing", Facts::object());
    // The plot and the words below it speak of one period.
    if (judged.value("periodMs", 0.0) > 0) period = judged["periodMs"].get<double>();
    for (const Facts& gap : judged.value("gaps", Facts::array())) {
        // The interval before frame n is the (n - 1)th.
        const std::size_t k = static_cast<std::size_t>(std::max(2, gap.value("frame", 0)) - 2);
        // A gap at frame 5 marks frames[3]. A frame number that is missing or below 2 is taken as
        // 2, so the subtraction gives 0 and cannot wrap to a huge index; a number past the last
        // interval is passed over.
        if (k < frames.size()) frames[k].lostBefore = gap.value("lost", 0);
    }
    // -1 stands for ages that were not judged, since 0 is a possible age. The ages of the single
    // frames are then not copied either, so the plot gets them only along with a judged median.
    const JudgedAges ages{judged.value("medianAgeMs", -1.0), judged.value("worstAgeMs", -1.0)};
    if (ages.medianMs >= 0) {
        for (FrameInterval& frame : frames) {
            // Frames are numbered from 1 and page.frames from 0, so frame 1 takes its age from the
            // first entry.
            const std::size_t k = static_cast<std::size_t>(frame.frame - 1);
            if (k < page.frames.size()) frame.ageMs = page.frames[k].ageMs;
        }
    }
    return timingPlot(frames, period, ages);
}

SvgPlot longRead(const Facts& read, double trialFps) {
    std::vector<RateStretch> rates;
    // Each stretch at the rate the long read judged it delivered at; one it spent away is shaded
    // only.
    for (const Facts& interval : read.value("intervals", Facts::array())) {
        if (!interval.contains("deliveringFps")) continue;
        rates.push_back({interval.value("at", 0.0), interval.value("seconds", 0.0),
                         interval.value("deliveringFps", 0.0)});
    }
    std::vector<ReadMoment> moments;
    // Only stalls and losses become marks on the plot; events with other identifiers are passed
    // over here and still appear in the lists below it.
    for (const Facts& event : read.value("events", Facts::array())) {
        const std::string id = event.value("id", "");
        const Facts facts = event.value("facts", Facts::object());
        const double at = facts.value("at", 0.0);
        const double seconds = facts.value("seconds", 0.0);
        if (id == "long.stall") {
            moments.push_back({at, seconds, "stall"});
        } else if (id == "long.gone" || id == "long.lost") {
            // An absence is given twice, once as a moment without length and once with its
            // duration, and its end is added only when the camera came back. With at 12, seconds 3
            // and back true: "gone" at 12 for 0, "gone" at 12 for 3, "back" at 15 for 0.
            moments.push_back({at, 0, "gone"});
            moments.push_back({at, seconds, "gone"});
            if (facts.value("back", false)) moments.push_back({at + seconds, 0, "back"});
        }
    }
    return longReadPlot(rates, moments, read.value("seconds", 0.0), trialFps);
}

// The rate the camera was set to in the mode OpenCV took, and the one its frames came at:
// "set to 30.0 fps, the frames came at 12.9 fps".
std::string rates(const Facts& trial) {
    // The trial must have "taken": it is read here without a check, and both callers test for it
    // first. The second half is left out when the trial has no read rate.
    std::string words = "set to " + number(trial["taken"].value("fps", 0.0)) + " fps";
    if (trial.contains("readFps")) {
        words += ", the frames came at " + number(trial.value("readFps", 0.0)) + " fps";
    }
    return words;
}

std::string modesTable(const Facts& trial) {
    const Facts offers = trial.value("offers", Facts::array());
    // An empty result tells trialBody to leave out the heading too. The sentence on the mode
    // OpenCV read goes with it, but trialHeader gives that mode in any case.
    if (offers.empty()) return {};
    std::string html =
        "<table><tr><th>format</th><th>sizes</th><th>fastest at the largest</th></tr>\n";
    for (const Facts& offer : offers) {
        // A fourcc "MJPG" with the description "Motion-JPEG" reads "MJPG (Motion-JPEG)"; without a
        // description no empty brackets are left. The parts are joined first and escaped once.
        html += "<tr><td>" +
                escapeText(offer.value("fourcc", "") +
                           (offer.value("description", "").empty()
                                ? ""
                                : " (" + offer.value("description", "") + ")")) +
                "</td><td>" +
                escapeText(sizeText(offer.value("smallest", Facts::object())) + " to " +
                           sizeText(offer.value("largest", Facts::object()))) +
                "</td><td>" + number(offer.value("fpsAtLargest", 0.0)) + " fps</td></tr>\n";
    }
    html += "</table>\n";
    if (trial.contains("taken")) {
        const Facts& taken = trial["taken"];
        html += "<p>OpenCV read " + escapeText(sizeText(taken.value("size", Facts::object()))) +
                " in " + escapeText(taken.value("fourcc", "")) + " through " +
                escapeText(trial.value("backend", "")) + ", " + rates(trial) + ".</p>\n";
    }
    return html;
}

// What the long read after the trial came to, beside the verdict: what went wrong, in the words
// of its events, or that the camera delivered throughout. Empty without a long read.
std::string longReadLead(const Facts& read) {
    // A trial without a long read passes a null value, which is no object and ends here.
    if (!read.is_object()) return {};
    const int signal = read.value("signal", 0);
    // The interrupted read is handled before the others because it can be eventful or not, and in
    // both cases the reader must learn that it covered only part of its planned time. Signal 2 is
    // named as Ctrl+C; any other number but 0 is told as SIGTERM.
    if (signal != 0) {
        std::string html =
            "<p class=\"verdict warn\">Read on after the trial until " +
            std::string(signal == 2 ? "Ctrl+C (SIGINT)" : "SIGTERM") + " ended it, " +
            number(read.value("seconds", 0.0)) + " s into its " +
            number(read.value("plannedSeconds", 0.0)) + " s" +
            (read.value("eventful", false) ? "; by then:" : ": nothing went wrong by then.") +
            "</p>\n";
        if (!read.value("eventful", false)) return html;
        html += "<ul>\n";
        for (const Facts& event : read.value("events", Facts::array())) {
            html += "<li>" + escapeText(event.value("sentence", "")) + "</li>\n";
        }
        return html + "</ul>\n";
    }
    if (read.value("eventful", false)) {
        std::string html =
            "<p class=\"verdict warn\">But read on after the trial, it did not keep "
            "delivering:</p>\n<ul>\n";
        for (const Facts& event : read.value("events", Facts::array())) {
            html += "<li>" + escapeText(event.value("sentence", "")) + "</li>\n";
        }
        return html + "</ul>\n";
    }
    // The read ran its full time without an event. Its good news is the sentence of the
    // "long.quiet" finding, which gets its full stop here; without that finding nothing is said.
    for (const Facts& finding : read.value("findings", Facts::array())) {
        if (finding.value("id", "") == "long.quiet") {
            return "<p>Read on after the trial: " + escapeText(finding.value("sentence", "")) +
                   ".</p>\n";
        }
    }
    return {};
}

// The camera's verdict and what it is.
std::string trialHeader(const ReportPage& page, const TrialPage& shown, const Facts& trial) {
    const int device = trial.value("device", -1);
    const bool compatible = trial.value("compatible", false);
    const Facts read = trial.value("longRead", Facts());
    // A long read a signal cut short proved nothing of its remaining minutes.
    const bool keptUp =
        !read.is_object() || (!read.value("eventful", false) && read.value("signal", 0) == 0);
    // A failed trial is "bad" whatever the long read says. A compatible camera is "ok" only when
    // there was no long read, or one that ended by itself without events: one stall, or a Ctrl+C
    // halfway, makes it "warn".
    const std::string shade = !compatible ? "bad" : keptUp ? "ok" : "warn";
    std::string html = "<section>\n<h2>Camera " + std::to_string(device) + "</h2>\n" +
                       verdictHtml(compatible, shade) + longReadLead(read);
    // The rows prepared for this camera stand between its listed name and what the trial's own
    // document says of it.
    Details camera = {{"listed as", label(page.report, device)}};
    camera.insert(camera.end(), shown.details.begin(), shown.details.end());
    camera.emplace_back("read through", trial.value("backend", ""));
    if (trial.contains("taken")) {
        const Facts& taken = trial["taken"];
        camera.emplace_back("mode read", sizeText(taken.value("size", Facts::object())) + " " +
                                             taken.value("fourcc", "") + ", " + rates(trial));
    }
    camera.emplace_back("frames read", std::to_string(trial.value("framesRead", 0)) + " of " +
                                           std::to_string(trialLength));
    return html + details(camera) + "</section>\n";
}

// A read at the program's pace in a few words, under its column.
std::string columnName(const Facts& read) {
    // The remedy decides first and the backend counts only when no remedy matches: a grabAhead
    // read with 3 grabs is "grab 3x" on any backend, while a read without a known remedy is
    // "GStreamer" or "as they come".
    const std::string remedy = read.value("remedy", "");
    const std::string backend = read.value("backend", "");
    // A few characters each, so that the columns' names stand apart under them.
    if (remedy == remedies::bufferOne) return "buffer 1";
    if (remedy == remedies::grabAhead)
        return "grab " + std::to_string(read.value("grabs", 0)) + "x";
    if (remedy == remedies::readerThread) return "thread";
    if (remedy == remedies::appsinkDrop) return "appsink";
    return backend == "GSTREAMER" ? "GStreamer" : "as they come";
}

SvgPlot freshnessPlot(const Facts& freshness) {
    std::vector<AgeColumn> columns;
    for (const Facts& read : freshness.value("reads", Facts::array())) {
        AgeColumn column{columnName(read), {}};
        // The frames the read counted are its last ones: those before waited for the stream to
        // start, or came in the burst the queue held from the start.
        const Facts ages = read.value("agesMs", Facts::array());
        const std::size_t counted = read.value("frames", 0u);
        // With 100 ages and 90 counted, the loop starts at 10. When there are no more ages than
        // counted it starts at 0, since the unsigned subtraction would wrap. A read without
        // "frames" counts none and gives a column without ages.
        for (std::size_t k = ages.size() > counted ? ages.size() - counted : 0; k < ages.size();
             ++k) {
            column.agesMs.push_back(ages[k].get<double>());
        }
        // The median marked is the one the read's line told, of the frames it counted.
        column.medianMs = read.value("medianAgeMs", -1.0);
        columns.push_back(column);
    }
    return agePlot(columns, freshness.value("periodMs", 0.0));
}

// What the trial read of the camera, drawn, and what the tool found.
std::string trialBody(const TrialPage& shown, const Facts& trial, bool several) {
    const int device = trial.value("device", -1);
    const std::string camera = "camera " + std::to_string(device);
    std::string html = "<section>\n";
    // With one camera the heading is not needed to tell the bodies apart, so the parts follow
    // directly.
    if (several) html += "<h2>What was read of " + camera + "</h2>\n";
    html += "<h3>The picture</h3>\n";
    // An empty picture is also what htmlReport hands over for a trial that has no TrialPage of its
    // own.
    html += shown.picture.empty()
                ? "<p>The trial read no frame from " + camera + ".</p>\n"
                : "<figure>" +
                      picture(shown.picture, 640, "The last frame " + camera + " gave the trial") +
                      "<figcaption>The last frame the trial read from " + camera +
                      ".</figcaption></figure>\n";
    // An empty matrix reports a depth of 8 bits, so a camera without values of its own skips this
    // block.
    if (shown.ownValues.depth() == CV_16U) {
        double lowest = 0;
        double highest = 0;
        // minMaxLoc takes a single channel when it must give no position per channel, so reshape
        // views all channels as one without copying. stretchedPicture finds its extremes the same
        // way, so the numbers in the caption are the ones shown as black and white.
        cv::minMaxLoc(shown.ownValues.reshape(1), &lowest, &highest);
        const std::string range = std::to_string(std::lround(lowest)) + " (black) to " +
                                  std::to_string(std::lround(highest)) + " (white)";
        html += "<figure>" +
                picture(stretchedPicture(shown.ownValues), 640,
                        "The camera's own 16-bit values, stretched") +
                "<figcaption>The camera's own 16-bit values, read with CAP_PROP_CONVERT_RGB 0 "
                "after the trial, stretched from their own range: " +
                range +
                ". The picture above is the 8 bits a program gets by default.</figcaption>"
                "</figure>\n";
    }
    // One frame has no interval before it, so a plot needs at least two.
    if (shown.frames.size() > 1) html += "<h3>Frame timing</h3>\n" + figure(timing(shown, trial));
    const Facts read = trial.value("longRead", Facts());
    if (read.is_object()) {
        const double trialFps = read.value("summary", Facts::object()).value("trialFps", 0.0);
        html += "<h3>Reading on</h3>\n" + figure(longRead(read, trialFps)) +
                findingsList(read.value("events", Facts::array()), Section::Found) +
                findingsList(read.value("findings", Facts::array()), Section::Found);
    }
    const Facts fresh = trial.value("freshness", Facts());
    if (fresh.is_object()) {
        html += "<h3>At your program's pace</h3>\n" + figure(freshnessPlot(fresh)) +
                findingsList(fresh.value("findings", Facts::array()), Section::Found);
    }
    const Facts findings = trial.value("findings", Facts::array());
    // This heading is written even when the list under it is empty, unlike those for the modes,
    // the default backend and Python.
    html += "<h3>What was found</h3>\n" + findingsList(findings, Section::Found);
    const std::string modes = modesTable(trial);
    if (!modes.empty()) html += "<h3>Modes the camera offers</h3>\n" + modes;
    const std::string defaults = findingsList(findings, Section::DefaultBackend);
    if (!defaults.empty()) {
        html += "<h3>What cv::VideoCapture(" + std::to_string(device) + ") gets</h3>\n" + defaults;
    }
    const std::string pythons = findingsList(findings, Section::Python);
    if (!pythons.empty()) html += "<h3>Your Python</h3>\n" + pythons;
    return html + "</section>\n";
}

std::string settingsSection(const ReportPage& page, const Facts& controls) {
    const int device = controls.value("device", -1);
    std::string html = "<section>\n<h2>Settings of camera " + std::to_string(device) + "</h2>\n";
    Details camera = {{"listed as", label(page.report, device)}};
    camera.insert(camera.end(), page.controlsCamera.begin(), page.controlsCamera.end());
    camera.emplace_back("read through", controls.value("backend", ""));
    html += details(camera);
    // The table standard output shows, each setting's notes under its name.
    const SettingsTable& table = page.settingsTable;
    html += "<table>\n";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // The first row holds the column names. table.notes has no entry for it, so row i takes
        // notes[i - 1], and there must be one entry, even an empty one, for every row after the
        // first.
        const char* const cell = i == 0 ? "th" : "td";
        html += "<tr>";
        for (std::size_t column = 0; column < table.rows[i].size(); ++column) {
            html += std::string("<") + cell + ">" + escapeText(table.rows[i][column]);
            if (i > 0 && column == 0) {
                for (const std::string& note : table.notes[i - 1]) {
                    html += "<br><small>" + escapeText(note) + "</small>";
                }
            }
            html += std::string("</") + cell + ">";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
    // Each pair is encoded at most 240 pixels wide, so that the two stand side by side; the style
    // sheet lets them wrap on a narrow screen.
    for (const ProofPictures& proven : page.settings) {
        html += "<h3>" + escapeText(proven.control) + ": the picture before and after</h3>\n" +
                "<div class=\"pair\"><figure>" +
                picture(proven.before, 240, proven.control + " before it was set") +
                "<figcaption>before</figcaption></figure><figure>" +
                picture(proven.after, 240, proven.control + " after it was set") +
                "<figcaption>after</figcaption></figure></div>\n";
    }
    html += "<h3>What was found</h3>\n" +
            findingsList(controls.value("findings", Facts::array()), Section::Found);
    return html + "</section>\n";
}

}  // namespace

// Spreads the values a frame really uses over the full 8 bits. An empty or 8-bit frame comes back
// as it is, sharing its pixels with the argument, so a caller that wants to draw on the result
// must clone it.
cv::Mat stretchedPicture(const cv::Mat& frame) {
    if (frame.empty() || frame.depth() == CV_8U) return frame;
    double lowest = 0;
    double highest = 0;
    cv::minMaxLoc(frame.reshape(1), &lowest, &highest);
    // With values from 1000 to 5000 the scale is 0.06375 and the offset -63.75, so 1000 becomes 0
    // and 5000 becomes 255. One range serves all channels, which keeps their relation. A frame of
    // a single value gets scale 0 and turns black instead of dividing by zero.
    const double scale = highest > lowest ? 255.0 / (highest - lowest) : 0.0;
    cv::Mat shown;
    frame.convertTo(shown, CV_8U, scale, -lowest * scale);
    return shown;
}

// Brings a frame to 8 bits and one or three channels, as JPEG needs, then to the width asked for.
// An empty result means there is nothing to show, and callers must test for it.
std::string jpegOf(const cv::Mat& picture, int widest) {
    if (picture.empty()) return {};
    // This copies only the matrix header, so the pixels are still the caller's. Each step below
    // changes the type or the size, which makes OpenCV allocate a new buffer; a step that kept
    // both would write into the caller's frame.
    cv::Mat shown = picture;
    // A fixed scale, not the frame's own range: 65535 becomes 255, but 4095 becomes only 16 and
    // looks almost black. Callers that want such values visible pass the frame through
    // stretchedPicture first, as trialBody does.
    if (shown.depth() == CV_16U) shown.convertTo(shown, CV_8U, 1.0 / 256);
    if (shown.depth() != CV_8U) return {};
    if (shown.channels() == 4) cv::cvtColor(shown, shown, cv::COLOR_BGRA2BGR);
    // Two channels are no JPEG layout, so the first alone is kept and shown as grey.
    if (shown.channels() == 2) cv::extractChannel(shown, shown, 0);
    if (shown.cols > widest) {
        cv::resize(shown, shown, shownSize(shown.size(), widest), 0, 0, cv::INTER_AREA);
    }
    return jpegBytes(shown, 85);
}

std::string htmlReport(const ReportPage& page) {
    const Facts& report = page.report;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        std::string(contentPolicy) +
        "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>webcam-check report</title>\n<style>" +
        style + "</style>\n</head>\n<body>\n<h1>webcam-check report</h1>\n";
    const Facts tool = report.value("tool", Facts::object());
    html += "<p>Made by " +
            escapeText(tool.value("name", "webcam-check") + " " + tool.value("version", "")) +
            ". The camera's own texts in it are shown as text; the page runs nothing and "
            "fetches nothing.</p>\n";
    // A negative status means that no outcome is to be told, and the line is left out.
    if (page.exitStatus >= 0) {
        html += "<p class=\"verdict " + runOutcomeShade(page.exitStatus) + "\">" +
                escapeText(runOutcomeSentence(report, page.exitStatus)) + "</p>\n";
    }
    // 1. Each camera's verdict and what it is; 2. the machine; 3. what was read of each.
    Facts trials = report.value("trials", Facts::array());
    // A document's single "trial" joins the list after any "trials", so one loop serves both
    // forms.
    if (report.contains("trial")) trials.push_back(report["trial"]);
    std::string bodies;
    for (std::size_t k = 0; k < trials.size(); ++k) {
        // Trials and their pages are matched by position alone, so page.trials must be in the
        // order of this list. A trial beyond its end gets an empty page: no picture, no details
        // and no frame timing.
        const TrialPage shown = k < page.trials.size() ? page.trials[k] : TrialPage{};
        html += trialHeader(page, shown, trials[k]);
        // Kept aside and added after the machine's section, so that with several cameras all the
        // verdicts come before the first picture.
        bodies += trialBody(shown, trials[k], trials.size() > 1);
    }
    if (report.contains("controls")) html += settingsSection(page, report["controls"]);
    html += "<section>\n<h2>The machine</h2>\n" + details(page.machine) +
            findingsList(report.value("findings", Facts::array()), Section::Found) + "</section>\n";
    html += bodies;
    return html + "</body>\n</html>\n";
}

// Writes the bytes as they are and tells the outcome as a finding, without throwing for a file
// that cannot be written. The finding starts as "report.not-written" and is turned into
// "report.written" only after the file has closed well, so each early return already tells a
// failure.
FileWritten writeReport(const std::string& file, const std::string& html) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    FileWritten told{false, Finding{"report.not-written"}};
    Finding& finding = told.finding;
    finding.facts["file"] = file;
    if (out == nullptr) {
        finding.facts["error"] = std::strerror(errno);
        return told;
    }
    const bool written = std::fwrite(html.data(), 1, html.size(), out) == html.size();
    // Saved before fclose, which can set errno itself and hide why the write failed.
    const int writeError = errno;
    // fclose stands first so that it runs even after a failed write and the file is not left open.
    // Its own result counts too: buffered bytes may reach the disk only now, so a full disk can
    // show here although fwrite took everything.
    if (std::fclose(out) != 0 || !written) {
        finding.facts["error"] = std::strerror(written ? errno : writeError);
        return told;
    }
    told.written = true;
    finding.id = "report.written";
    // Rounded up: 1024 bytes are 1 kilobyte and 1025 are 2, so a small page is not told as 0.
    finding.facts["kilobytes"] = (html.size() + 1023) / 1024;
    return told;
}
