// The HTML report: outside text escaped for each place, the plots' coordinates, the page's size
// and a file that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/mediaFoundation.h"
#include "diagnosis/programLines.h"
#include "diagnosis/words/sentences.h"
#include "report/htmlReport.h"
#include "report/htmlText.h"
#include "report/jsonReport.h"
#include "report/svgPlot.h"
#include "tests/findingsWithCode.h"

namespace {

// Checks the report from its parts up: escaping and base64, then the plots worked out from frame
// times, then whole pages searched as strings, and last the JPEG and the writing of the file. For
// the plots, times go through frameIntervals and the result through timingPlot. For the pages,
// trialReport gives the findings' side and trialPage the picture and frames; a test adds its own
// findings, long read or details before htmlReport renders them. The HTML is a snapshot, so a test
// that changes the page afterwards has to render it again.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string text;       // as element text
    std::string attribute;  // as an attribute's value, and inside SVG
};

// In these cases each byte of an ill-formed sequence becomes one U+FFFD (EF BF BD): the surrogate
// ED A0 80 gives three, the cut-short E2 82 two. A control character becomes a single '?', even
// the C1 control that takes two bytes. Quotes may stand in element text, but in an attribute they
// would end the value, so there they must become references.
TEST(HtmlEscape, hostileTextStaysTextInEveryPlace) {
    const std::vector<EscapeCase> cases = {
        {"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"event handler", "x\" onerror=\"alert(1)", "x\" onerror=\"alert(1)",
         "x&quot; onerror=&quot;alert(1)"},
        {"single quotes", "' autofocus onfocus='y", "' autofocus onfocus='y",
         "&#39; autofocus onfocus=&#39;y"},
        {"a reference kept literal", "&amp; &lt;", "&amp;amp; &amp;lt;", "&amp;amp; &amp;lt;"},
        {"NUL and line end", std::string("Cam\0era\n", 8), "Cam?era?", "Cam?era?"},
        {"C1 control",
         "a\xC2\x9B"
         "b",
         "a?b", "a?b"},
        {"stray byte",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut short", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"valid letters kept", "Kamera \xC3\xBC \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "Kamera \xC3\xBC \xE6\x97\xA5 \xF0\x9F\x98\x80",
         "Kamera \xC3\xBC \xE6\x97\xA5 \xF0\x9F\x98\x80"},
    };
    for (const EscapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(escapeText(row.input), row.text);
        EXPECT_EQ(escapeAttribute(row.input), row.attribute);
        EXPECT_EQ(escapeSvgText(row.input), row.attribute);
    }
}

TEST(HtmlEscape, base64OfEveryTailLength) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    // The length is passed so that the zero byte does not end the string. FF 00 10 splits into the
    // six-bit values 63, 48, 0 and 16, which are '/', 'w', 'A' and 'Q'; a byte taken as a signed
    // char could spoil the first two.
    EXPECT_EQ(base64(std::string("\xFF\x00\x10", 3)), "/wAQ");
}

// The times start at 1000 because a zero means a frame without a timestamp. For example, 3 frames
// at 40 ms give 1000, 1040 and 1080, which is one interval fewer than there are frames.
std::vector<double> steadyTimes(int count, double periodMs) {
    std::vector<double> times;
    for (int k = 0; k < count; ++k) times.push_back(1000 + k * periodMs);
    return times;
}

TEST(FramePlot, steadyFramesLieOnThePeriodLine) {
    const std::vector<FrameInterval> frames = frameIntervals(steadyTimes(60, 40), {});
    ASSERT_EQ(frames.size(), 59u);
    const SvgPlot plot = timingPlot(frames, 40);
    ASSERT_EQ(plot.points.size(), 59u);
    for (const PlotPoint& point : plot.points) EXPECT_NEAR(point.y, plot.referenceY, 1e-9);
    // The period line's name stands clear of the data, which runs along that line: above it all.
    for (const PlotPoint& point : plot.points) EXPECT_LT(plot.referenceLabel.y + 8, point.y);
    EXPECT_TRUE(plot.marks.empty());
    // The frames spread evenly from left to right.
    const double step = plot.points[1].x - plot.points[0].x;
    EXPECT_GT(step, 0);
    EXPECT_NEAR(plot.points[58].x - plot.points[57].x, step, 1e-9);
    EXPECT_NE(plot.caption.find("no frame lost"), std::string::npos);
}

TEST(FramePlot, aGapMarksTheFramesItLost) {
    std::vector<double> times = steadyTimes(60, 40);
    // Two frames missing before the 31st: its interval is three periods.
    for (std::size_t k = 30; k < times.size(); ++k) times[k] += 80;
    std::vector<FrameInterval> frames = frameIntervals(times, {});
    EXPECT_DOUBLE_EQ(frames[29].intervalMs, 120);  // the 30th interval ends at the 31st frame
    EXPECT_EQ(frames[29].frame, 31);
    frames[29].lostBefore = 2;  // as the checks found
    const SvgPlot plot = timingPlot(frames, 40);
    ASSERT_EQ(plot.marks.size(), 1u);
    EXPECT_DOUBLE_EQ(plot.marks[0].x, plot.points[29].x);
    // Three periods lie three times as far above the axis (at 208) as one.
    EXPECT_NEAR(208 - plot.marks[0].y, 3 * (208 - plot.referenceY), 1e-6);
    EXPECT_NE(plot.caption.find("2 frames lost"), std::string::npos);
}

TEST(FramePlot, manyGapsLabelOnlyTheLargestApartFromEachOther) {
    // 31 gaps in 60 frames, as a camera that loses every other frame or so gives.
    std::vector<double> times{1000};
    for (int k = 1; k < 60; ++k)
        times.push_back(times.back() + (k % 2 == 0 ? 40 : 80 + k % 7 * 40));
    std::vector<FrameInterval> frames = frameIntervals(times, {});
    for (FrameInterval& frame : frames) {
        if (frame.intervalMs > 40) frame.lostBefore = static_cast<int>(frame.intervalMs / 40) - 1;
    }
    const SvgPlot plot = timingPlot(frames, 40);
    ASSERT_GT(plot.marks.size(), 25u);  // every gap marked
    ASSERT_FALSE(plot.labels.empty());
    EXPECT_LE(plot.labels.size(), 5u);
    for (std::size_t a = 0; a < plot.labels.size(); ++a) {
        for (std::size_t b = a + 1; b < plot.labels.size(); ++b) {
            EXPECT_GE(std::abs(plot.labels[a].x - plot.labels[b].x), 40) << a << " and " << b;
        }
    }
    EXPECT_NE(plot.caption.find(", " + std::to_string(plot.labels.size()) +
                                " labelled, the largest of those that stand apart"),
              std::string::npos)
        << plot.caption;
}

TEST(FramePlot, withoutTheDriversTimesTheArrivalsCount) {
    std::vector<double> stamps = steadyTimes(10, 40);
    stamps[4] = 0;  // one frame without a timestamp: none are trusted
    std::vector<double> arrivals = steadyTimes(10, 50);
    const std::vector<FrameInterval> frames = frameIntervals(stamps, arrivals);
    ASSERT_EQ(frames.size(), 9u);
    for (const FrameInterval& frame : frames) EXPECT_DOUBLE_EQ(frame.intervalMs, 50);
}

TEST(LongReadPlot, aStallIsShadedOverItsSeconds) {
    std::vector<RateStretch> rates;
    for (int k = 0; k < 6; ++k) rates.push_back({k * 10.0, 10.0, k == 2 ? 15.0 : 30.0});
    const SvgPlot plot =
        longReadPlot(rates, {{10, 5, "stall"}, {40, 0, "gone"}, {45, 0, "back"}}, 60, 30);
    ASSERT_EQ(plot.shades.size(), 1u);
    ASSERT_EQ(plot.points.size(), 6u);
    // x runs from 64 to 624 over 60 s: 560 units a minute.
    EXPECT_NEAR(plot.shades[0].x, 64 + 10.0 / 60 * 560, 1e-9);
    EXPECT_NEAR(plot.shades[0].y, 5.0 / 60 * 560, 1e-9);
    ASSERT_EQ(plot.marks.size(), 2u);
    EXPECT_NEAR(plot.marks[1].x, 64 + 45.0 / 60 * 560, 1e-9);
    // A stretch with a stall in it is drawn at the rate it delivered at when it did, as the long
    // read judged it; one at half the trial's rate, half as high above the axis.
    EXPECT_NEAR(plot.points[1].y, plot.referenceY, 1e-9);
    EXPECT_NEAR(208 - plot.points[2].y, (208 - plot.referenceY) / 2, 1e-9);
    // The trial's rate is named clear of the stretches drawn at it, and of the moments' labels.
    for (const PlotPoint& point : plot.points) EXPECT_LT(plot.referenceLabel.y + 8, point.y);
    for (const PlotPoint& label : plot.labels) EXPECT_LT(plot.referenceLabel.y + 8, label.y);
    EXPECT_NE(plot.caption.find("no frame from 10.0 s for 5.0 s"), std::string::npos);
    EXPECT_NE(plot.caption.find("back at 45.0 s"), std::string::npos);
}

// A picture like a camera's: a gradient, colour bars and a little noise.
cv::Mat cameraPicture(cv::Size size) {
    cv::Mat picture(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // The green bars are 80 pixels wide and their value wraps at 256: the eighth bar has 7
            // * 36 = 252, the ninth 288 - 256 = 32.
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / size.width),
                                                    static_cast<uchar>((x / 80) * 36),
                                                    static_cast<uchar>(y * 255 / size.height));
        }
    }
    cv::Mat noise(size, CV_8UC3);
    // Negative noise is clipped to zero in an 8-bit matrix, so the noise only brightens. It also
    // compresses badly, which keeps the size tests from passing merely because the picture is
    // smooth.
    cv::randn(noise, 0, 6);
    return picture + noise;
}

// A compatible trial with nothing found. The findings start as empty arrays for the tests to
// append to, and the device number goes into both the device list and the trial so that the two
// agree.
Facts trialReport(int device, const std::string& label) {
    Facts report = Facts::object();
    report["tool"] = {{"name", "webcam-check"}, {"version", "1.0.0"}};
    // The outer braces are the array's list, the next pair the one device object, the inner ones
    // its keys and values. With one level less this would be an array of pairs instead of an array
    // of objects.
    report["devices"] = Facts::array({{{"index", device}, {"label", label}}});
    report["findings"] = Facts::array();
    report["trial"] = {
        {"device", device},
        {"backend", "V4L2"},
        {"compatible", true},
        {"framesRead", 60},
        {"taken",
         {{"fourcc", "YUYV"}, {"size", {{"width", 1280}, {"height", 720}}}, {"fps", 30.0}}},
        {"offers", Facts::array()},
        {"findings", Facts::array()}};
    return report;
}

// The frames fit trialReport: 60 of them, 33.3 ms apart for 30 fps. Each arrives 10 ms after its
// timestamp, which is the age it is given, so the timing alone shows no gap and no delay that
// grows.
TrialPage trialPage(int device) {
    TrialPage page;
    page.device = device;
    page.picture = cameraPicture({1280, 720});
    for (int k = 0; k < 60; ++k) {
        FrameTiming frame;
        frame.arrivedMs = 1000 + k * 33.3;
        frame.timestampMs = 990 + k * 33.3;
        frame.ageMs = 10;
        page.frames.push_back(frame);
    }
    return page;
}

TEST(HtmlReport, aHostileCameraNameAndLibraryLineStayText) {
    ReportPage page;
    page.report = trialReport(0, "<img src=x onerror=alert(1)>\" onload=\"y");
    page.report["trial"]["findings"].push_back(
        {{"id", "read.library-output"},
         {"sentence", "GStreamer said </li><script>alert(2)</script>"}});
    page.machine = {{"system", "Linux <b>"}};
    page.trials.push_back(trialPage(0));
    page.trials[0].details = {{"card", "card' onfocus='z"}};
    const std::string html = htmlReport(page);
    // The whole page is searched, so the report's own markup may not use a script or b element
    // either, or these checks fail without any hostile text.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img src=x"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("0 - &lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("&lt;/li&gt;&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("card' onfocus='z"), std::string::npos);  // element text, not attribute
    // Nothing runs and nothing is fetched.
    EXPECT_NE(html.find("content=\"default-src 'none'; img-src data:"), std::string::npos);
    // The positions are equal only if the first such address in the page is the SVG namespace, a
    // name that no browser fetches, or if there is none at all.
    EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg"));
}

// The page puts a finding's program lines, its "code", in a block of their own a language,
// after its words; the document's sentence keeps them inline, as standard error has it.
TEST(HtmlReport, programLinesComeInBlocksOfTheirOwn) {
    // The `k`th finding of `id` the judges make.
    const auto made = [](const char* id, std::size_t k = 0) {
        for (const Finding& finding : findingsWithCode::made()) {
            if (finding.id == id && k-- == 0) return finding;
        }
        return Finding{id};
    };
    Finding include{"fresh.code"};
    include.facts = {{"language", "C++"},
                     {"device", 2},
                     {"place", "top"},
                     {"code", Facts::array({programLines("C++", "#include <mutex>")})}};
    Finding environment{"msmf.reopened-code"};
    environment.facts = {
        {"language", "environment"}, {"device", 1}, {"variable", hardwareTransformsVariable}};
    const struct {
        Finding finding;
        std::string html;  // as the page's list has it
    } cases[] = {
        {made("modes.code", 1),
         "<li>to read camera 1 as 1920x1080 in MJPG at 30 fps:<p class=\"language\">Python</p>"
         "<pre><code>camera = cv2.VideoCapture(1, cv2.CAP_V4L2); camera.set(cv2.CAP_PROP_FOURCC, "
         "cv2.VideoWriter_fourcc(*'MJPG')); camera.set(cv2.CAP_PROP_FRAME_WIDTH, 1920); "
         "camera.set(cv2.CAP_PROP_FRAME_HEIGHT, 1080); camera.set(cv2.CAP_PROP_FPS, 30)</code>"
         "</pre></li>"},
        {made("long.code-retry"),
         "in a row:<p class=\"language\">C++</p><pre><code>failures = camera.read(frame) ? 0 : "
         "failures + 1;</code></pre><p class=\"language\">Python</p><pre><code>ok, frame = "
         "camera.read(); failures = 0 if ok else failures + 1</code></pre></li>"},
        // Words that name the language inside them lose it to the block's own label.
        {made("msmf.reopened-code", 1),
         "<li>to open camera 1 through Media Foundation without its hardware transforms, before "
         "the camera is opened:<p class=\"language\">Python</p><pre><code>import os; "
         "os.environ[\"OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS\"] = \"0\"; "
         "camera = cv2.VideoCapture(1, cv2.CAP_MSMF)</code></pre></li>"},
        {include,
         "<li>at the top of the file:<p class=\"language\">C++</p><pre><code>#include "
         "&lt;mutex&gt;</code></pre></li>"},
        // Without lines, the sentence as it is.
        {environment,
         "<li>or set it in the environment the program starts with: set "
         "OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS=0 in a Command Prompt, "
         "$env:OPENCV_VIDEOIO_MSMF_ENABLE_HW_TRANSFORMS = \"0\" in PowerShell</li>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finding.id);
        ReportPage page;
        page.report = trialReport(2, "USB Camera");
        page.report["trial"]["findings"].push_back(findingReport(c.finding));
        const std::string html = htmlReport(page);
        EXPECT_NE(html.find(c.html), std::string::npos) << html.substr(html.find("What was found"));
    }
}

TEST(HtmlReport, staysSmallForATrialAndForTenMinutesReadOn) {
    ReportPage page;
    page.report = trialReport(0, "USB Camera");
    page.trials.push_back(trialPage(0));
    const std::size_t trialOnly = htmlReport(page).size();
    // Uncompressed, the picture would be 1280 * 720 * 3 = 2764800 bytes, and base64 adds a third,
    // so the limit can only hold with the picture made smaller and compressed.
    EXPECT_LT(trialOnly, 300u * 1024);
    // Ten minutes read on: a stretch every 10 s, a stall every minute.
    Facts read = {{"seconds", 600.0}, {"summary", {{"trialFps", 30.0}}}};
    for (int k = 0; k < 60; ++k) {
        // There is no "intervals" key yet: the first access makes it null, and push_back turns the
        // null into an array. The same goes for "events" below.
        read["intervals"].push_back(
            {{"at", k * 10.0}, {"seconds", 10.0}, {"frames", 300}, {"fps", 30.0}, {"ageMs", 12.0}});
    }
    // Each stall starts 5 s into its minute and the last ends at 545 + 12 = 557 s, inside the 600
    // s. The stretches above still claim full frames, which does no harm where only the size and
    // the plots' presence are checked.
    for (int k = 0; k < 10; ++k) {
        read["events"].push_back(
            {{"id", "long.stall"},
             {"sentence", "camera 0 gave no frame for 12.0 s"},
             {"facts", {{"at", k * 60.0 + 5}, {"seconds", 12.0}, {"ended", "frames-back"}}}});
    }
    read["findings"] = Facts::array();
    page.report["trial"]["longRead"] = read;
    const std::string html = htmlReport(page);
    EXPECT_LT(html.size(), 1024u * 1024);
    EXPECT_NE(html.find("<title>Long read</title>"), std::string::npos);
    EXPECT_NE(html.find("<title>Frame timing</title>"), std::string::npos);
}

TEST(HtmlReport, theFirstLinesSayWhatTheLongReadFoundBesideTheVerdict) {
    ReportPage page;
    page.report = trialReport(0, "USB Camera");
    page.trials.push_back(trialPage(0));
    const std::string stall = "camera 0 stalled 3.0 s in: no frame for 12.0 s";
    page.report["trial"]["longRead"] = {
        {"seconds", 30.0},
        {"eventful", true},
        {"summary", {{"trialFps", 30.0}, {"stalls", 1}}},
        {"intervals", Facts::array()},
        {"events", Facts::array({{{"id", "long.stall"},
                                  {"sentence", stall},
                                  {"facts", {{"at", 3.0}, {"seconds", 12.0}}}}})},
        {"findings", Facts::array()}};
    std::string html = htmlReport(page);
    const std::size_t verdict = html.find("<p class=\"verdict ");
    ASSERT_NE(verdict, std::string::npos);
    // Not green over a stall: the verdict's words, and the stall at once below them.
    EXPECT_EQ(html.substr(verdict, 25), "<p class=\"verdict warn\">Y");
    EXPECT_LT(html.find(stall), html.find("<h2>The machine</h2>"));
    EXPECT_NE(html.find("did not keep delivering:"), std::string::npos);
    // The page says first how the run ended, its exit status the one the tool ended with.
    page.exitStatus = 5;
    html = htmlReport(page);
    EXPECT_LT(html.find("<p class=\"verdict warn\">The run ended with exit status 5: camera 0 "
                        "delivered 60 frames, but read on after the trial camera 0 stalled 1 "
                        "time.</p>"),
              html.find("<h2>Camera 0</h2>"));
    // Ended by a signal: the exit status it means, and the camera's box not green.
    page.report["trial"]["longRead"]["eventful"] = false;
    page.report["trial"]["longRead"]["events"] = Facts::array();
    page.report["trial"]["longRead"]["summary"]["stalls"] = 0;
    page.report["trial"]["longRead"]["signal"] = 2;
    page.report["trial"]["longRead"]["plannedSeconds"] = 300.0;
    page.exitStatus = 130;
    html = htmlReport(page);
    EXPECT_NE(html.find("exit status 130: Ctrl+C (SIGINT) ended the long read 30.0 s into its "
                        "300.0 s"),
              std::string::npos);
    EXPECT_NE(html.find("Read on after the trial until Ctrl+C (SIGINT) ended it, 30.0 s into its "
                        "300.0 s: nothing went wrong by then."),
              std::string::npos);
    EXPECT_EQ(html.find("<p class=\"verdict ok\">"), std::string::npos);
    page.report["trial"]["longRead"].erase("signal");
    page.exitStatus = -1;
    // A long read that met nothing says so there, and the verdict stays green.
    page.report["trial"]["longRead"]["eventful"] = false;
    page.report["trial"]["longRead"]["events"] = Facts::array();
    page.report["trial"]["longRead"]["findings"] = Facts::array(
        {{{"id", "long.quiet"}, {"sentence", "camera 0 delivered throughout the 30.0 s"}}});
    html = htmlReport(page);
    EXPECT_NE(html.find("<p class=\"verdict ok\">"), std::string::npos);
    EXPECT_LT(html.find("Read on after the trial: camera 0 delivered throughout the 30.0 s."),
              html.find("<h2>The machine</h2>"));
}

// An event whose sentence gives the first of the kernel's lines has them all on the page.
TEST(HtmlReport, everyKernelLineOfAnEventIsOnThePage) {
    Finding gone{"long.gone"};
    gone.facts = {
        {"device", 0}, {"at", 8.0},        {"seconds", 21.0},           {"back", true},
        {"backAs", 0}, {"failedReads", 1}, {"longestWaitSeconds", 0.0}, {"kernel", Facts::array()}};
    for (int k = 0; k < 8; ++k)
        gone.facts["kernel"].push_back("usb 1-1: line " + std::to_string(k));
    const std::string sentence = sentenceOf(gone);
    EXPECT_NE(sentence.find("\"usb 1-1: line 3\" and 4 lines more (the report has them all)"),
              std::string::npos);
    EXPECT_EQ(sentence.find("line 4"), std::string::npos);
    ReportPage page;
    page.report = trialReport(0, "USB Camera");
    page.trials.push_back(trialPage(0));
    page.report["trial"]["longRead"] = {
        {"seconds", 30.0},
        {"eventful", true},
        {"summary", {{"trialFps", 30.0}}},
        {"intervals", Facts::array()},
        {"events",
         Facts::array({{{"id", "long.gone"}, {"sentence", sentence}, {"facts", gone.facts}}})},
        {"findings", Facts::array()}};
    const std::string html = htmlReport(page);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NE(html.find("<li><code>usb 1-1: line " + std::to_string(k) + "</code></li>"),
                  std::string::npos);
    }
}

TEST(HtmlReport, theTimingPlotSpeaksOfThePeriodTheChecksJudgedBy) {
    ReportPage page;
    page.report = trialReport(0, "USB Camera");  // set to 30 fps
    page.report["trial"]["timing"] = {{"driverTimes", true},
                                      {"periodMs", 134.0},
                                      {"medianAgeMs", -1.0},
                                      {"worstAgeMs", -1.0},
                                      {"gaps", Facts::array()}};
    page.report["trial"]["findings"].push_back(
        {{"id", "timing.gaps"},
         {"sentence",
          "by the driver's timestamps 31 frames are missing (the camera's period is "
          "134 ms)"},
         {"facts", {{"periodMs", 134.0}}}});
    page.trials.push_back(trialPage(0));
    const std::string html = htmlReport(page);
    EXPECT_NE(html.find("against the camera's period of 134 ms"), std::string::npos);
    EXPECT_EQ(html.find("period of 33.3 ms"), std::string::npos);
}

// The size a JPEG's frame header gives; none when it has none. (The Windows build's OpenCV
// decodes no JPEG, so the test reads the header itself.)
std::optional<cv::Size> jpegSize(const std::string& jpeg) {
    // A plain char may be signed, and 0xFF would then read as -1 and never equal the marker's
    // first byte.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(jpeg[k]); };
    // The walk starts behind the two bytes that open the file. The bound keeps the furthest byte
    // read, k + 8, inside the string even when the data is cut short.
    for (std::size_t k = 2; k + 9 < jpeg.size();) {
        if (byte(k) != 0xFF) return std::nullopt;
        const unsigned char marker = byte(k + 1);
        if (marker >= 0xC0 && marker <= 0xC3) {
            // Height comes before width, each with its high byte first: 02 80 is 2 * 256 + 128 =
            // 640.
            return cv::Size(byte(k + 7) << 8 | byte(k + 8), byte(k + 5) << 8 | byte(k + 6));
        }
        // A segment's length counts its own two bytes but not the two of the marker, hence the 2
        // added to reach the next marker.
        k += 2 + (byte(k + 2) << 8 | byte(k + 3));
    }
    return std::nullopt;
}

TEST(HtmlReport, theAgesAtTheProgramsPaceAreDrawnReadByRead) {
    ReportPage page;
    page.report = trialReport(0, "USB Camera");
    const auto read = [](const char* remedy, std::vector<double> ages, double median) {
        return Facts{{"backend", "V4L2"},
                     {"remedy", remedy},
                     {"agesMs", ages},
                     {"frames", ages.size() > 3 ? ages.size() - 1 : ages.size()},
                     {"medianAgeMs", median}};
    };
    page.report["trial"]["freshness"] = {
        {"workMs", 150.0},
        {"periodMs", 40.0},
        // The sentence's median, of the frames it counted, leaves out the first frames: the
        // page marks that one, and draws an age ahead of the clock as none.
        {"reads",
         {read("as-it-comes", {30, 540, 550, 560, 570}, 560),
          read("buffer-one", {240, 250, 260}, 250), read("reader-thread", {-30, 0, 10}, 0),
          read("grab-ahead", {}, -1)}},
        {"best", {{"backend", "V4L2"}, {"remedy", "buffer-one"}}},
        {"findings",
         {{{"id", "fresh.best"}, {"sentence", "the freshest frames come with one buffer"}}}}};
    page.trials.push_back(trialPage(0));
    const std::string html = htmlReport(page);
    EXPECT_NE(html.find("<h3>At your program's pace</h3>"), std::string::npos);
    EXPECT_NE(html.find("as they come: median 560 ms; buffer 1: median 250 ms; thread: median 0 "
                        "ms; grab 0x: no ages told; the camera's period is 40 ms."),
              std::string::npos)
        << html;
    EXPECT_EQ(html.find("median -"), std::string::npos);
    EXPECT_NE(html.find("<li>the freshest frames come with one buffer</li>"), std::string::npos);

    // Each frame a dot at its age; the oldest read drawn highest.
    const SvgPlot plot =
        agePlot({{"as they come", {540, 550, 560}, 550}, {"BUFFERSIZE 1", {250}, 250}}, 40);
    ASSERT_EQ(plot.points.size(), 4u);
    ASSERT_EQ(plot.marks.size(), 2u);
    EXPECT_LT(plot.marks[0].y, plot.marks[1].y);
    EXPECT_LT(plot.points[0].x, plot.points[3].x);
    EXPECT_GT(plot.referenceY, plot.marks[1].y);  // one period lies below both medians
}

TEST(HtmlReport, thePictureIsAJpegAtMost640PixelsWide) {
    // The wide picture shrinks by three on both sides, 1920 to 640 and 1080 to 360, keeping its
    // shape; the one already narrower than 640 must not be enlarged.
    for (const auto& [size, shown] : std::vector<std::pair<cv::Size, cv::Size>>{
             {{1920, 1080}, {640, 360}}, {{320, 240}, {320, 240}}}) {
        const std::string jpeg = jpegOf(cameraPicture(size), 640);
        // This has to stop the test on failure: on an empty string size() - 2 would wrap around
        // and substr would throw.
        ASSERT_GT(jpeg.size(), 4u);
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
        EXPECT_EQ(jpegSize(jpeg), shown);
    }
    // With no picture the result is an empty string, not an exception from the encoder.
    EXPECT_TRUE(jpegOf(cv::Mat(), 640).empty());
}

// A thermal camera's counts are drawn from their own range, and the page says so, where an 8-bit
// cut of them would use a part of the grey scale only.
TEST(HtmlReport, aSixteenBitFrameIsDrawnStretchedFromItsOwnRange) {
    cv::Mat counts(120, 160, CV_16UC1);
    for (int row = 0; row < counts.rows; ++row) {
        counts.row(row).setTo(4112 + row * (60395 - 4112) / (counts.rows - 1));
    }
    const cv::Mat shown = stretchedPicture(counts);
    ASSERT_EQ(shown.type(), CV_8UC1);
    double lowest = 0;
    double highest = 0;
    cv::minMaxLoc(shown, &lowest, &highest);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
    EXPECT_NEAR(shown.at<unsigned char>(60, 0), 128, 2);
    // A frame of one value is drawn black rather than divided by nothing.
    EXPECT_EQ(cv::countNonZero(stretchedPicture(cv::Mat(4, 4, CV_16UC1, cv::Scalar(900)))), 0);

    ReportPage page;
    page.report = trialReport(4, "Thermal Camera");
    page.trials.push_back(trialPage(4));
    page.trials[0].ownValues = counts;
    const std::string html = htmlReport(page);
    EXPECT_NE(
        html.find("The camera's own 16-bit values, read with CAP_PROP_CONVERT_RGB 0 after the "
                  "trial, stretched from their own range: 4112 (black) to 60395 (white)."),
        std::string::npos);
    page.trials[0].ownValues = cv::Mat();
    EXPECT_EQ(htmlReport(page).find("own 16-bit values"), std::string::npos);
}

TEST(HtmlReport, aFileThatCannotBeWrittenSaysWhy) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "no-such-folder-xyz";
    const Finding missing = writeReport((folder / "report.html").string(), "<p>x</p>").finding;
    EXPECT_EQ(missing.id, "report.not-written");
    EXPECT_EQ(missing.facts.value("error", ""), "No such file or directory");
    const Finding aFolder =
        writeReport(std::filesystem::temp_directory_path().string(), "x").finding;
    EXPECT_EQ(aFolder.id, "report.not-written");
    EXPECT_FALSE(aFolder.facts.value("error", "").empty());
}

}  // namespace
