// What the frames showed: a black picture, one flat colour, a picture that never changes.
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devices/cameraKind.h"
#include "diagnosis/finding.h"

// What one frame looked like, measured as it came.
struct FrameLook {
    double brightness;  // mean luma, 0 to 255
    double variation;   // the largest standard deviation of one colour channel
    cv::Scalar colour;  // mean blue, green, red
};

// The frames of one trial, tallied one at a time: a few numbers per frame, and the previous
// frame only for as long as every frame has equalled the one before it.
struct PictureTally {
    std::vector<FrameLook> looks;
    cv::Size size;  // of the last frame
    cv::Mat previous;
    bool stillSoFar = true;
    double largestChange = 0;  // between consecutive frames, 0 to 255, while still
};

// Adds one delivered frame (8-bit, one to four channels) to the tally.
void tallyFrame(PictureTally& tally, const cv::Mat& frame);

// What was wrong with what the tallied frames showed ("picture.black", "picture.flat-colour",
// "picture.still"), with the figures it was judged by; none for a picture that a camera in a
// real room gives. A camera that is not a colour one has its `kind` in the black or flat
// picture's figures: its picture is judged by what such a camera shows. A still picture of a
// virtual camera names it by its label (`virtualCamera`): its program feeds that picture.
Findings judgePicture(const PictureTally& tally, CameraKind kind = CameraKind::Colour,
                      const std::optional<std::string>& virtualCamera = std::nullopt);

// Whether the tallied frames settled to black, as judgePicture tells "picture.black".
bool pictureBlack(const PictureTally& tally);

// A plain name for a colour given as red, green and blue from 0 to 255: "green", "grey".
std::string colourName(double red, double green, double blue);
