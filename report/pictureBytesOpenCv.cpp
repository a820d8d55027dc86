// JPEG and PNG through OpenCV's own encoders, which Debian's OpenCV has.
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "report/pictureBytes.h"

namespace {

std::string encoded(const char* extension, const cv::Mat& picture,
                    const std::vector<int>& options) {
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(extension, picture, bytes, options)) return {};
    } catch (const cv::Exception&) {
        // A picture OpenCV cannot encode is given as none.
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string jpegBytes(const cv::Mat& picture, int quality) {
    return encoded(".jpg", picture, {cv::IMWRITE_JPEG_QUALITY, quality});
}

std::string pngBytes(const cv::Mat& picture) { return encoded(".png", picture, {}); }
