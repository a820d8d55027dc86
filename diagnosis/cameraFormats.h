// What a camera offers (formats, sizes, frame rates) beside what OpenCV took from it.
#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "devices/cameraKind.h"
#include "diagnosis/finding.h"

// A size a format offers, with its best frame rate there (0 when not told).
struct SizeRate {
    cv::Size size;
    double fps = 0;
};

// One pixel format of the camera, as its driver describes it.
struct FormatOffer {
    std::string fourcc;       // "YUYV", "MJPG"
    std::string description;  // the driver's own words; empty when it has none
    cv::Size smallest;
    cv::Size largest;
    double fpsAtLargest = 0;        // the best frame rate at `largest`; 0 when not told
    double fpsAtTaken = 0;          // the best at the size OpenCV took; 0 when not offered there
    std::vector<SizeRate> rates{};  // each size offered, with its best rate; empty when not told
};

// What OpenCV took from the camera for the trial.
struct TakenFormat {
    std::string fourcc;  // empty when the back end does not say
    cv::Size size;
    double fps = 0;  // the rate the camera was set to, or else the rate read
};

// What camera `deviceIndex` offers, asked of the platform after OpenCV released it; empty
// when the platform tells nothing. `taken` is the size OpenCV took.
std::vector<FormatOffer> offeredFormats(int deviceIndex, cv::Size taken);

// A few findings: the formats, alike ones together ("offers.formats", "offers.more-formats",
// "offers.other-sizes").
Findings describeOffers(const std::vector<FormatOffer>& offers, const TakenFormat& taken);
