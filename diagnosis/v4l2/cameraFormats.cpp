// Enumerates a V4L2 node's formats, frame sizes and frame intervals.
#include "diagnosis/v4l2/cameraFormats.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "devices/v4l2Devices.h"

namespace {

// A driver answers every enumeration until it says EINVAL; one that never does is cut short.
// No camera has more formats, sizes or intervals than these.
constexpr __u32 mostFormats = 64;
constexpr __u32 mostSizes = 256;
constexpr __u32 mostIntervals = 64;
// Rates are asked size by size; a node with many formats and sizes gets this many questions
// for them at most, the rest of its sizes listed without rates.
constexpr int mostRateQuestions = 4096;
// No picture is wider or higher than this; a larger side is a driver's nonsense, and would not
// fit the size's area in an int.
constexpr __u32 largestSide = 1u << 15;

bool sensible(__u32 width, __u32 height) {
    return width > 0 && height > 0 && width <= largestSide && height <= largestSide;
}

// The sizes a format offers: a list, or one range (stepwise or continuous).
struct SizeChoice {
    std::vector<cv::Size> discrete;
    v4l2_frmsize_stepwise range{};
};

SizeChoice sizesOf(const NodeRequest& ask, __u32 format) {
    SizeChoice choice;
    v4l2_frmsizeenum size{};
    size.pixel_format = format;
    for (size.index = 0; size.index < mostSizes && ask(VIDIOC_ENUM_FRAMESIZES, &size) == 0;
         ++size.index) {
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
            const v4l2_frmsize_stepwise& range = size.stepwise;
            if (sensible(range.min_width, range.min_height) &&
                sensible(range.max_width, range.max_height)) {
                choice.range = range;
            }
            break;
        }
        if (sensible(size.discrete.width, size.discrete.height)) {
            choice.discrete.emplace_back(size.discrete.width, size.discrete.height);
        }
    }
    return choice;
}

bool offers(const SizeChoice& choice, cv::Size size) {
    if (!choice.discrete.empty()) {
        return std::find(choice.discrete.begin(), choice.discrete.end(), size) !=
               choice.discrete.end();
    }
    const v4l2_frmsize_stepwise& r = choice.range;
    const auto within = [](__u32 value, __u32 low, __u32 high, __u32 step) {
        return value >= low && value <= high && (step == 0 || (value - low) % step == 0);
    };
    return size.width > 0 && size.height > 0 &&
           within(size.width, r.min_width, r.max_width, r.step_width) &&
           within(size.height, r.min_height, r.max_height, r.step_height);
}

double framesPerSecond(const v4l2_fract& interval) {
    return interval.numerator == 0 ? 0 : double(interval.denominator) / interval.numerator;
}

// The best frame rate of `format` at `size`; 0 when the driver does not tell. Each question
// asked counts down `questionsLeft`.
double bestRate(const NodeRequest& ask, __u32 format, cv::Size size, int& questionsLeft) {
    double best = 0;
    v4l2_frmivalenum interval{};
    interval.pixel_format = format;
    interval.width = size.width;
    interval.height = size.height;
    for (interval.index = 0; interval.index < mostIntervals && questionsLeft-- > 0 &&
                             ask(VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0;
         ++interval.index) {
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            return std::max(best, framesPerSecond(interval.stepwise.min));
        }
        best = std::max(best, framesPerSecond(interval.discrete));
    }
    return best;
}

}  // namespace

std::vector<FormatOffer> listFormatOffers(const NodeRequest& ask, cv::Size taken) {
    std::vector<FormatOffer> offered;
    v4l2_capability caps{};
    if (ask(VIDIOC_QUERYCAP, &caps) != 0 || !capturesVideo(caps)) return offered;
    int questionsLeft = mostRateQuestions;
    v4l2_fmtdesc format{};
    format.type = captureBufferType(caps);
    for (format.index = 0; format.index < mostFormats && ask(VIDIOC_ENUM_FMT, &format) == 0;
         ++format.index) {
        const SizeChoice sizes = sizesOf(ask, format.pixelformat);
        FormatOffer offer;
        if (!sizes.discrete.empty()) {
            const auto byArea = [](cv::Size a, cv::Size b) { return a.area() < b.area(); };
            offer.smallest =
                *std::min_element(sizes.discrete.begin(), sizes.discrete.end(), byArea);
            offer.largest = *std::max_element(sizes.discrete.begin(), sizes.discrete.end(), byArea);
        } else {
            offer.smallest = cv::Size(sizes.range.min_width, sizes.range.min_height);
            offer.largest = cv::Size(sizes.range.max_width, sizes.range.max_height);
        }
        if (offer.largest.area() == 0) continue;  // the driver tells no size: nothing to say
        offer.fourcc = v4l2FourccText(format.pixelformat);
        offer.description = fieldText(format.description, sizeof format.description);
        // The two rates the summary tells are asked first, while questions are left.
        offer.fpsAtLargest = bestRate(ask, format.pixelformat, offer.largest, questionsLeft);
        if (offers(sizes, taken)) {
            offer.fpsAtTaken = bestRate(ask, format.pixelformat, taken, questionsLeft);
        }
        for (cv::Size size : sizes.discrete) {
            const double fps = size == offer.largest ? offer.fpsAtLargest
                               : size == taken
                                   ? offer.fpsAtTaken
                                   : bestRate(ask, format.pixelformat, size, questionsLeft);
            offer.rates.push_back({size, fps});
        }
        offered.push_back(offer);
    }
    return offered;
}

std::vector<FormatOffer> offeredFormats(int deviceIndex, cv::Size taken) {
    const std::string node = "/dev/video" + std::to_string(deviceIndex);
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    std::vector<FormatOffer> offered = listFormatOffers(
        [fd](unsigned long request, void* argument) { return askNode(fd, request, argument); },
        taken);
    ::close(fd);
    return offered;
}
