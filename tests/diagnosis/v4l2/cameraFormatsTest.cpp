// A V4L2 node's formats, sizes and frame intervals, with the kernel's answers scripted.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "diagnosis/v4l2/cameraFormats.h"

namespace {

// Plays V4L2 devices that answer the format, size and frame interval questions, and checks the
// offers that listFormatOffers builds from them. ScriptedNode answers from a table of formats and
// notes the sizes at which rates were asked, so tests can check the questions as well as the
// result. It is passed by std::ref where those notes or its state matter to the caller, and
// expectOffer compares one offer's fields. The second half uses endlessNode, which never says that
// a list has ended, to check the limits on the number of questions and on the sizes accepted.
struct ScriptedFormat {
    __u32 code;
    const char* description;
    std::vector<cv::Size> sizes;        // discrete sizes; when empty, `range`
    v4l2_frmsize_stepwise range;        // a stepwise range (step 1: continuous)
    std::vector<v4l2_fract> intervals;  // discrete intervals at every size, or
    v4l2_fract shortestInterval;        // a continuous range from this one up
};

// Answers the requests as a driver with these formats would.
struct ScriptedNode {
    __u32 deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::vector<ScriptedFormat> formats;
    // Filled when the first interval at a size is asked for, so a size appears once per
    // enumeration and not once per rate.
    std::vector<std::tuple<__u32, __u32, __u32>> intervalQuestions;  // format, width, height

    // Returns a pointer into `formats`, valid until that vector changes, or null for a code the
    // node does not have.
    const ScriptedFormat* find(__u32 code) const {
        for (const ScriptedFormat& format : formats) {
            if (format.code == code) return &format;
        }
        return nullptr;
    }

    // Not const, because interval questions are recorded. Passed by value, the node would record
    // them in a copy, hence std::ref in the tests.
    int operator()(unsigned long request, void* argument) {
        // A driver lists formats under its own buffer type. A question with the other type is
        // refused below, so a lister that ignored the capabilities would find nothing on a
        // multi-planar node.
        const __u32 captureType = (deviceCaps & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                                      ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                                      : V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (request == VIDIOC_QUERYCAP) {
            auto* caps = static_cast<v4l2_capability*>(argument);
            // V4L2_CAP_DEVICE_CAPS says that device_caps is filled in and describes this node
            // rather than the whole device.
            caps->capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
            caps->device_caps = deviceCaps;
            return 0;
        }
        if (request == VIDIOC_ENUM_FMT) {
            auto* format = static_cast<v4l2_fmtdesc*>(argument);
            // The index one past the last format gets EINVAL, which is how V4L2 ends an
            // enumeration.
            if (format->type != captureType || format->index >= formats.size()) return EINVAL;
            format->pixelformat = formats[format->index].code;
            std::strncpy(reinterpret_cast<char*>(format->description),
                         formats[format->index].description, sizeof format->description);
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMESIZES) {
            auto* size = static_cast<v4l2_frmsizeenum*>(argument);
            const ScriptedFormat* format = find(size->pixel_format);
            if (format == nullptr) return EINVAL;
            if (format->sizes.empty()) {
                // A range is a single answer at index 0. A range whose max_width is 0 stands for a
                // format that lists no sizes at all, refused from the first question.
                if (size->index > 0 || format->range.max_width == 0) return EINVAL;
                // In V4L2 a continuous range is the stepwise one with a step of 1, so the same
                // fields serve both.
                size->type = format->range.step_width == 1 ? V4L2_FRMSIZE_TYPE_CONTINUOUS
                                                           : V4L2_FRMSIZE_TYPE_STEPWISE;
                size->stepwise = format->range;
                return 0;
            }
            if (size->index >= format->sizes.size()) return EINVAL;
            size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            size->discrete.width = format->sizes[size->index].width;
            size->discrete.height = format->sizes[size->index].height;
            return 0;
        }
        if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
            auto* interval = static_cast<v4l2_frmivalenum*>(argument);
            const ScriptedFormat* format = find(interval->pixel_format);
            if (format == nullptr) return EINVAL;
            if (interval->index == 0) {
                intervalQuestions.emplace_back(format->code, interval->width, interval->height);
            }
            if (format->intervals.empty()) {
                // As with sizes, a range of intervals has one answer, and a denominator of 0 means
                // that the driver tells no rate.
                if (interval->index > 0 || format->shortestInterval.denominator == 0) return EINVAL;
                interval->type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
                // Intervals are durations, so the minimum is the fastest rate: 1/60 s is 60 fps,
                // and the maximum of 1/1 s is 1 fps.
                interval->stepwise.min = format->shortestInterval;
                interval->stepwise.max = {1, 1};
                interval->stepwise.step = {1, 1000};
                return 0;
            }
            if (interval->index >= format->intervals.size()) return EINVAL;
            interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
            // Larger sizes come slower: the listed rate divided by the width in 640s.
            interval->discrete = format->intervals[interval->index];
            // Rounds the width up to whole 640s: (320 + 639) / 640 = 1, (640 + 639) / 640 = 1 and
            // (1920 + 639) / 640 = 3. At 1920 wide an interval of 1/30 thus becomes 3/30 s, or 10
            // fps.
            interval->discrete.numerator *= (interval->width + 639) / 640;
            return 0;
        }
        return ENOTTY;
    }
};

// fpsAtTaken is the best rate at the size passed to listFormatOffers, and 0 when the format does
// not offer that size.
void expectOffer(const FormatOffer& offer, const char* fourcc, const char* description,
                 cv::Size smallest, cv::Size largest, double fpsAtLargest, double fpsAtTaken) {
    EXPECT_EQ(offer.fourcc, fourcc);
    EXPECT_EQ(offer.description, description);
    EXPECT_EQ(offer.smallest, smallest);
    EXPECT_EQ(offer.largest, largest);
    EXPECT_DOUBLE_EQ(offer.fpsAtLargest, fpsAtLargest);
    EXPECT_DOUBLE_EQ(offer.fpsAtTaken, fpsAtTaken);
}

// Neither list is sorted: the smallest size and the shortest interval both stand in the middle, so
// taking the first or the last entry gives a wrong answer.
const ScriptedFormat yuyv{V4L2_PIX_FMT_YUYV,
                          "YUYV 4:2:2",
                          {{640, 480}, {320, 180}, {1920, 1080}},
                          {},
                          {{1, 5}, {1, 30}, {1, 25}},
                          {}};
// The range reads minimum, maximum and step, width before height: 160 to 1920 by 16, and 120 to
// 1080 by 8. The step of 16 makes it stepwise, and the intervals start at 1/60 s.
const ScriptedFormat mjpg{
    V4L2_PIX_FMT_MJPEG, "Motion-JPEG", {}, {160, 1920, 16, 120, 1080, 8}, {}, {1, 60}};

TEST(V4l2Offers, DiscreteAndStepwiseSizesWithTheirBestRates) {
    ScriptedNode node;
    node.formats = {yuyv, mjpg};
    // 640x480 is on the steps of the MJPG range, as 160 + 30 * 16 = 640 and 120 + 45 * 8 = 480, so
    // it has a rate in both formats.
    const std::vector<FormatOffer> offers = listFormatOffers(std::ref(node), {640, 480});
    ASSERT_EQ(offers.size(), 2u);
    // 1920 wide: three times slower than the best listed rate, 30 fps.
    expectOffer(offers[0], "YUYV", "YUYV 4:2:2", {320, 180}, {1920, 1080}, 10, 30);
    // MJPG keeps 60 fps at both sizes, because the slowing by width applies to discrete intervals
    // alone.
    expectOffer(offers[1], "MJPG", "Motion-JPEG", {160, 120}, {1920, 1080}, 60, 60);
    // Sizes listed one by one each get their rate; a range of sizes lists none.
    ASSERT_EQ(offers[0].rates.size(), 3u);
    EXPECT_EQ(offers[0].rates[1].size, cv::Size(320, 180));
    EXPECT_DOUBLE_EQ(offers[0].rates[1].fps, 30);
    EXPECT_EQ(offers[0].rates[2].size, cv::Size(1920, 1080));
    EXPECT_DOUBLE_EQ(offers[0].rates[2].fps, 10);
    EXPECT_TRUE(offers[1].rates.empty());
}

TEST(V4l2Offers, ASizeOffTheStepsIsNotOfferedAndItsRateNotAsked) {
    ScriptedNode node;
    node.formats = {yuyv, mjpg};
    // 650 and 484 lie inside the MJPG range but between its steps: 490 / 16 and 364 / 8 leave
    // remainders. YUYV does not list the size either.
    const std::vector<FormatOffer> offers = listFormatOffers(std::ref(node), {650, 484});
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].fpsAtTaken, 0);
    EXPECT_EQ(offers[1].fpsAtTaken, 0);
    for (const auto& [format, width, height] : node.intervalQuestions) {
        if (format == V4L2_PIX_FMT_MJPEG) {
            // The node would answer 1/60 for any width, so a question at 650 would bring back a
            // rate for a size that does not exist. The largest size is the one place where it
            // should be asked.
            EXPECT_EQ(width, 1920u) << "asked for the rate at " << width << "x" << height;
        }
    }
}

// The offer can appear only if the format question carried the multi-planar buffer type, since the
// node refuses the other one.
TEST(V4l2Offers, AMultiPlanarNodeIsAskedForItsOwnFormats) {
    ScriptedNode node;
    node.deviceCaps = V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING;
    node.formats = {mjpg};
    ASSERT_EQ(listFormatOffers(std::ref(node), {640, 480}).size(), 1u);
}

TEST(V4l2Offers, NothingInventedWhereTheNodeTellsNothing) {
    ScriptedNode output;
    // This node still answers the format question for capture, so the empty result has to come
    // from reading its capabilities.
    output.deviceCaps = V4L2_CAP_VIDEO_OUTPUT;
    output.formats = {yuyv};
    EXPECT_TRUE(listFormatOffers(std::ref(output), {640, 480}).empty());

    // A node that refuses even VIDIOC_QUERYCAP yields an empty list and not an error.
    EXPECT_TRUE(listFormatOffers([](unsigned long, void*) { return ENOTTY; }, {640, 480}).empty());

    ScriptedNode sizeless;  // a format whose sizes the driver does not list is left out
    // Putting the sizeless format first shows that it is passed over and that the listing goes on
    // to YUYV.
    sizeless.formats = {{V4L2_PIX_FMT_GREY, "Greyscale", {}, {}, {}, {}}, yuyv};
    const std::vector<FormatOffer> offers = listFormatOffers(std::ref(sizeless), {640, 480});
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].fourcc, "YUYV");
}

TEST(V4l2Offers, ARateTheDriverDoesNotTellIsZero) {
    ScriptedNode node;
    // The size is listed, but with no intervals and a shortest one of 0/0 the first interval
    // question is refused. The offer must stay, with 0 as its rate.
    node.formats = {{V4L2_PIX_FMT_GREY, "Greyscale", {{640, 480}}, {}, {}, {}}};
    const std::vector<FormatOffer> offers = listFormatOffers(std::ref(node), {640, 480});
    ASSERT_EQ(offers.size(), 1u);
    expectOffer(offers[0], "GREY", "Greyscale", {640, 480}, {640, 480}, 0, 0);
}

}  // namespace

namespace {

// A driver that answers every question, always with the same nonsense: sizes of `side`, or of
// a new size each time when `side` is 0.
int endlessNode(unsigned long request, void* argument, __u32 side, int* questions) {
    ++*questions;
    if (request == VIDIOC_QUERYCAP) {
        auto* caps = static_cast<v4l2_capability*>(argument);
        // V4L2_CAP_DEVICE_CAPS is not set here, so `capabilities` itself has to be read, as
        // device_caps holds nothing.
        caps->capabilities = V4L2_CAP_VIDEO_CAPTURE;
        return 0;
    }
    if (request == VIDIOC_ENUM_FMT) {
        static_cast<v4l2_fmtdesc*>(argument)->pixelformat = V4L2_PIX_FMT_YUYV;
        return 0;
    }
    if (request == VIDIOC_ENUM_FRAMESIZES) {
        auto* size = static_cast<v4l2_frmsizeenum*>(argument);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        // With `side` 0 the size grows with the index, 16x16, 17x17 and so on, so a check for
        // repeated sizes cannot end the enumeration.
        size->discrete = {side == 0 ? 16 + size->index : side, side == 0 ? 16 + size->index : side};
        return 0;
    }
    // Whatever was not handled above is taken for an interval question, so this may be called with
    // just the four requests of a listing; another one's argument would be written as the wrong
    // struct.
    auto* interval = static_cast<v4l2_frmivalenum*>(argument);
    interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
    interval->discrete = {0, 0};
    return 0;
}

TEST(V4l2OffersFromABrokenDriver, EnumerationsThatNeverEndAreCutShort) {
    int questions = 0;
    const std::vector<FormatOffer> offers = listFormatOffers(
        [&](unsigned long request, void* argument) {
            return endlessNode(request, argument, 640, &questions);
        },
        {640, 480});
    // The node repeats one format without end, so 64 is the listing's own limit on formats.
    EXPECT_EQ(offers.size(), 64u);
    // Leaves room, for each of the 64 formats, for 256 size questions and for 64 intervals at two
    // sizes, which comes to 24578 in all.
    EXPECT_LT(questions, 64 * (256 + 2 * 64) + 2);
    EXPECT_EQ(offers[0].fpsAtLargest, 0);  // an interval of 0/0 tells no rate
}

TEST(V4l2OffersFromABrokenDriver, RatesOfManySizesAreAskedWithinABudget) {
    int questions = 0;
    const std::vector<FormatOffer> offers = listFormatOffers(
        [&](unsigned long request, void* argument) {
            return endlessNode(request, argument, 0, &questions);
        },
        {640, 480});
    ASSERT_EQ(offers.size(), 64u);
    // The 256 sizes run from 16 to 271. They are kept even where the budget for rates was already
    // spent.
    EXPECT_EQ(offers[0].rates.size(), 256u);  // every size listed, rates or not
    // The last term is what all rate questions together may use. Asking once at each size of each
    // format would already take 64 * 256 = 16384, four times as many.
    EXPECT_LE(questions, 1 + 64 * (1 + 256 + 1) + 4096);
}

TEST(V4l2OffersFromABrokenDriver, SizesNoPictureHasAreLeftOut) {
    int questions = 0;
    // cv::Size holds signed ints: 0x80000000 and 0xFFFFFFFF would turn negative there, the second
    // into -1. 40000 fits but is still expected to be refused as too large.
    for (__u32 side : {0x80000000u, 0xFFFFFFFFu, 40000u}) {
        const std::vector<FormatOffer> offers = listFormatOffers(
            [&](unsigned long request, void* argument) {
                return endlessNode(request, argument, side, &questions);
            },
            {640, 480});
        EXPECT_TRUE(offers.empty()) << side;
    }
}

}  // namespace
