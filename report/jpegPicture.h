// A picture as JPEG bytes, by the platform's own encoder.
#pragma once

#include <opencv2/core.hpp>
#include <string>

// `picture` (8-bit BGR or grey) as JPEG at `quality` (1 to 100); empty when it cannot be
// encoded here.
std::string jpegBytes(const cv::Mat& picture, int quality);
