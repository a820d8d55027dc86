// A picture as the bytes of a JPEG or PNG file, by the platform's own encoder.
#pragma once

#include <opencv2/core.hpp>
#include <string>

// `picture` (8-bit BGR or grey) as JPEG at `quality` (1 to 100); empty when it cannot be
// encoded here.
std::string jpegBytes(const cv::Mat& picture, int quality);

// `picture` (8-bit BGR, BGRA or grey) as PNG; empty when it cannot be encoded here.
std::string pngBytes(const cv::Mat& picture);
