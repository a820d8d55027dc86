// --report: what was found, as one HTML page that opens anywhere, runs nothing and fetches
// nothing; its pictures and plots are in the file.
#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <utility>
#include <vector>

#include "capture/settings/controlProof.h"
#include "diagnosis/finding.h"
#include "diagnosis/frameTiming.h"
#include "report/fileWritten.h"
#include "report/settingsTable.h"

// Labels and values, in the order shown: "driver", "uvcvideo".
using Details = std::vector<std::pair<std::string, std::string>>;

// What the page shows of one camera's trial beside the report's document.
struct TrialPage {
    int device = -1;
    Details details;                  // the camera's node, driver, bus...
    cv::Mat picture;                  // the last frame the trial read; empty when none
    std::vector<FrameTiming> frames;  // each frame's times
    cv::Mat ownValues;  // a frame of the camera's own values, where it is not a colour one
};

// Everything the page is made of.
struct ReportPage {
    Facts report;                         // the JSON report's document, as --json writes it
    Details machine;                      // the system, OpenCV's version, its camera back ends
    std::vector<TrialPage> trials;        // one a camera tried, in the report's order
    Details controlsCamera;               // --controls: the camera's node, driver, bus...
    SettingsTable settingsTable;          // --controls: the table standard output shows
    std::vector<ProofPictures> settings;  // --controls: each setting the picture proved
    int exitStatus = -1;                  // the tool's exit status, said first; -1: not said
};

// The page: the run's outcome and exit status, each camera's verdict, the camera, the machine, the
// picture, the frame timing and the long read drawn, every finding in the tool's words with its
// code in blocks, the modes offered beside what OpenCV read, the settings, and what
// cv::VideoCapture(k) gets. Every text from outside is escaped for the place it goes.
std::string htmlReport(const ReportPage& page);

// A frame of more than 8 bits (a thermal camera's counts) drawn from its own range: its lowest
// value black, its highest white; an 8-bit frame as it is.
cv::Mat stretchedPicture(const cv::Mat& frame);

// `picture` as a JPEG at most `widest` pixels wide; empty when it cannot be encoded.
std::string jpegOf(const cv::Mat& picture, int widest);

// Writes `html` to `file`: "report.written", or "report.not-written" with the system's reason.
FileWritten writeReport(const std::string& file, const std::string& html);
