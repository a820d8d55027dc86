// JPEG through OpenCV's own encoder, which Debian's OpenCV has.
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "report/jpegPicture.h"

std::string jpegBytes(const cv::Mat& picture, int quality) {
    std::vector<unsigned char> bytes;
    try {
        if (!cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, quality})) return {};
    } catch (const cv::Exception&) {
        // A picture OpenCV cannot encode is shown as none.
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}
