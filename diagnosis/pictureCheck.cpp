// Judges what the frames of a trial showed, from a few numbers measured on each frame.
#include "diagnosis/pictureCheck.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// A covered lens or a closed shutter leaves only sensor noise, a mean luma in single
// figures; a dim room lit by one screen settles well above 20 once exposure has adjusted.
constexpr double blackBrightness = 20;
// The noise behind a cover varies by a few levels; a dim but real scene, by far more.
constexpr double blackVariation = 10;
// A placeholder or a wrongly decoded picture varies by a level or two at most; any real
// scene, even a blank wall, varies more through shading, the lens's falloff and noise.
constexpr double flatVariation = 4;
// A still image re-encoded for every frame may wobble by a level or two; a sensor's noise
// alone moves some pixel by far more between any two frames.
constexpr double stillChange = 2;

// A grid of 80x60 pixels describes brightness and colour as well as the whole picture does,
// at a small fixed cost inside the frame loop whatever the camera's resolution.
cv::Mat sampleGrid(const cv::Mat& frame) {
    const cv::Size grid(std::min(frame.cols, 80), std::min(frame.rows, 60));
    if (grid == frame.size()) return frame;
    cv::Mat samples;
    cv::resize(frame, samples, grid, 0, 0, cv::INTER_NEAREST);
    return samples;
}

FrameLook lookAt(const cv::Mat& frame) {
    cv::Scalar mean;
    cv::Scalar deviation;
    cv::meanStdDev(sampleGrid(frame), mean, deviation);
    FrameLook look{};
    const int colours = std::min(frame.channels(), 3);
    for (int c = 0; c < colours; ++c) look.variation = std::max(look.variation, deviation[c]);
    look.colour = colours == 3 ? cv::Scalar(mean[0], mean[1], mean[2])
                               : cv::Scalar(mean[0], mean[0], mean[0]);
    look.brightness = 0.114 * look.colour[0] + 0.587 * look.colour[1] + 0.299 * look.colour[2];
    return look;
}

// The brightest and the most varied of the frames the picture settled to: cameras adjust
// their exposure over the first frames.
struct Settled {
    double brightest = 0;
    double mostVaried = 0;
    int frames = 0;
};

Settled settledLooks(const PictureTally& tally) {
    Settled settled;
    const auto from = tally.looks.begin() + static_cast<long>(tally.looks.size() / 2);
    settled.frames = static_cast<int>(tally.looks.end() - from);
    for (auto look = from; look != tally.looks.end(); ++look) {
        settled.brightest = std::max(settled.brightest, look->brightness);
        settled.mostVaried = std::max(settled.mostVaried, look->variation);
    }
    return settled;
}

bool black(const Settled& settled) {
    return settled.brightest < blackBrightness && settled.mostVaried < blackVariation;
}

}  // namespace

void tallyFrame(PictureTally& tally, const cv::Mat& frame) {
    tally.looks.push_back(lookAt(frame));
    tally.size = frame.size();
    if (!tally.stillSoFar) return;  // a picture that has moved once is alive: nothing to keep
    if (!tally.previous.empty()) {
        const bool comparable =
            tally.previous.size() == frame.size() && tally.previous.type() == frame.type();
        const double change = comparable ? cv::norm(frame, tally.previous, cv::NORM_INF) : 255;
        tally.largestChange = std::max(tally.largestChange, change);
        if (change > stillChange) {
            tally.stillSoFar = false;
            tally.previous.release();
            return;
        }
    }
    frame.copyTo(tally.previous);
}

bool pictureBlack(const PictureTally& tally) {
    return !tally.looks.empty() && black(settledLooks(tally));
}

Findings judgePicture(const PictureTally& tally, CameraKind kind,
                      const std::optional<std::string>& virtualCamera) {
    Findings findings;
    if (tally.looks.empty()) return findings;

    // Cameras adjust their exposure over the first frames: judge what the picture settled to.
    const Settled settled = settledLooks(tally);
    const int judged = settled.frames;
    const double brightest = settled.brightest;
    const double mostVaried = settled.mostVaried;
    const cv::Scalar& colour = tally.looks.back().colour;

    if (black(settled)) {
        Finding black{"picture.black"};
        black.facts["brightness"] = brightest;
        black.facts["variation"] = mostVaried;
        black.facts["frames"] = judged;
        findings.push_back(black);
    } else if (mostVaried < flatVariation) {
        Finding flat{"picture.flat-colour"};
        flat.facts["colour"] = colourName(colour[2], colour[1], colour[0]);
        flat.facts["red"] = colour[2];
        flat.facts["green"] = colour[1];
        flat.facts["blue"] = colour[0];
        flat.facts["variation"] = mostVaried;
        flat.facts["frames"] = judged;
        findings.push_back(flat);
    }
    // A dark or flat picture is judged by what a camera of its kind shows.
    if (!findings.empty() && kind != CameraKind::Colour && kind != CameraKind::Unknown) {
        findings.back().facts["kind"] = kindName(kind);
    }
    if (tally.stillSoFar && tally.looks.size() > 1) {
        Finding still{"picture.still"};
        still.facts["frames"] = static_cast<int>(tally.looks.size());
        still.facts["largestChange"] = tally.largestChange;
        if (virtualCamera) still.facts["virtualCamera"] = *virtualCamera;
        findings.push_back(still);
    }
    return findings;
}

std::string colourName(double red, double green, double blue) {
    const double high = std::max({red, green, blue});
    const double low = std::min({red, green, blue});
    // Channels this close look grey to the eye, however bright.
    if (high - low < 24 || (high - low) < 0.25 * high) {
        if (high < 40) return "black";
        return low > 200 ? "white" : "grey";
    }
    double hue = 0;  // degrees, as on a colour wheel
    if (high == red) {
        hue = 60 * std::fmod((green - blue) / (high - low) + 6, 6);
    } else if (high == green) {
        hue = 60 * ((blue - red) / (high - low) + 2);
    } else {
        hue = 60 * ((red - green) / (high - low) + 4);
    }
    struct Band {
        double below;
        const char* name;
    };
    static const Band bands[] = {{15, "red"},   {45, "orange"}, {70, "yellow"},   {165, "green"},
                                 {200, "cyan"}, {260, "blue"},  {330, "magenta"}, {361, "red"}};
    for (const Band& band : bands) {
        if (hue < band.below) return band.name;
    }
    return "red";
}
