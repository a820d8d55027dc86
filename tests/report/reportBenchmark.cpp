// Times the HTML report's making and writing, and says its size: one camera's trial, and the
// same with ten minutes read on. Run by scripts/benchmark-report.sh.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>

#include "report/htmlReport.h"

namespace {

using Clock = std::chrono::steady_clock;

// vivid's colour bars at 1280x720 with a camera's noise over them.
cv::Mat cameraPicture() {
    // Rows come first in the constructor: 720 high, 1280 wide, three 8-bit channels.
    cv::Mat picture(720, 1280, CV_8UC3);
    const cv::Vec3b bars[] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                              {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};
    // Integer division gives eight bars of 160 columns each: x = 159 gives 1272 / 1280 = 0, x =
    // 160 gives 1, and the last column, 1279, gives 7, so the index stays inside bars.
    for (int x = 0; x < picture.cols; ++x) picture.col(x).setTo(bars[x * 8 / picture.cols]);
    cv::Mat noise(picture.size(), CV_8UC3);
    // The matrix is unsigned, so negative samples are stored as 0 and the noise can only brighten
    // a channel.
    cv::randn(noise, 0, 6);
    // The sum saturates: a channel at 255 stays there instead of wrapping round to a dark value.
    return picture + noise;
}

// Builds the page by hand, so no camera is needed. longRead adds one section and leaves the rest
// of the trial alone, so the two reports can be compared for what that section costs.
ReportPage trialPage(bool longRead) {
    ReportPage page;
    page.report = {{"tool", {{"name", "webcam-check"}, {"version", "1.0.0"}}},
                   {"devices", Facts::array({{{"index", 0}, {"label", "USB Camera"}}})},
                   {"findings", Facts::array()}};
    Facts trial = {
        {"device", 0},
        {"backend", "V4L2"},
        {"compatible", true},
        {"framesRead", 60},
        {"offers", Facts::array()},
        {"findings", Facts::array()},
        {"taken",
         {{"fourcc", "YUYV"}, {"size", {{"width", 1280}, {"height", 720}}}, {"fps", 30.0}}}};
    for (int k = 0; k < 12; ++k) {
        trial["findings"].push_back({{"id", "modes.tried"},
                                     {"sentence",
                                      "asked for 1280x720 in MJPG at 30 fps: OpenCV "
                                      "read 1280x720 at 30.0 fps"}});
    }
    if (longRead) {
        Facts read = {
            {"seconds", 600.0}, {"summary", {{"trialFps", 30.0}}}, {"findings", Facts::array()}};
        // Sixty intervals of ten seconds fill the 600 seconds given above: at runs from 0 to 590,
        // and 300 frames in 10 s agree with the 30 fps.
        for (int k = 0; k < 60; ++k) {
            read["intervals"].push_back({{"at", k * 10.0},
                                         {"seconds", 10.0},
                                         {"frames", 300},
                                         {"fps", 30.0},
                                         {"ageMs", 12.0}});
        }
        // The stalls start at 5, 35 and so on to 575 s; the last ends at 587 s, still within the
        // 600.
        for (int k = 0; k < 20; ++k) {
            read["events"].push_back(
                {{"id", "long.stall"},
                 {"sentence",
                  "camera 0 stalled: no frame for 12.0 s, and reading on from the "
                  "same capture got frames again"},
                 {"facts", {{"at", k * 30.0 + 5}, {"seconds", 12.0}}}});
        }
        trial["longRead"] = read;
    }
    page.report["trial"] = trial;
    TrialPage shown;
    shown.device = 0;
    shown.picture = cameraPicture();
    // As many timings as framesRead says. Frames arrive 33.3 ms apart, about 30 fps, and each
    // timestamp lies 10 ms before its arrival, which is the age given.
    for (int k = 0; k < 60; ++k) {
        FrameTiming frame;
        frame.arrivedMs = 1000 + k * 33.3;
        frame.timestampMs = 990 + k * 33.3;
        frame.ageMs = 10;
        shown.frames.push_back(frame);
    }
    page.trials.push_back(shown);
    page.machine = {{"system", "Linux"}, {"OpenCV", "4.6.0"}};
    return page;
}

}  // namespace

int main() {
    const std::string file =
        (std::filesystem::temp_directory_path() / "webcam-check-report-benchmark.html").string();
    for (const bool longRead : {false, true}) {
        // Built outside the timed loop, so making the picture and its noise doesn't count.
        const ReportPage page = trialPage(longRead);
        // A start far above any likely run, in milliseconds, so the first run replaces it.
        double fastest = 1e9;
        std::size_t bytes = 0;
        for (int run = 0; run < 5; ++run) {
            const Clock::time_point start = Clock::now();
            const std::string html = htmlReport(page);
            writeReport(file, html);
            // The clock is read after writeReport returns, so the time covers both making and
            // writing. Other work on the machine can only lengthen a run, which makes the fastest
            // the steadiest figure.
            fastest = std::min(
                fastest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            bytes = html.size();
        }
        // The size is rounded up to whole KB: 1024 bytes give 1, 1025 give 2.
        std::printf("report of %s: %zu KB, made and written in %.1f ms (fastest of 5)\n",
                    longRead ? "a trial and ten minutes read on" : "one camera's trial",
                    (bytes + 1023) / 1024, fastest);
    }
    std::filesystem::remove(file);
    return 0;
}
