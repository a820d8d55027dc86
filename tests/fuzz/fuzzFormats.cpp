// The V4L2 format enumeration, and the summary and advice made from it, against a node whose
// every answer comes from the fuzzer: time and memory stay bounded, and so do the lines.
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "diagnosis/cameraKind.h"
#include "diagnosis/cameraModes.h"
#include "diagnosis/diagnostic.h"
#include "diagnosis/v4l2/cameraFormats.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

namespace {

// A node that answers each request from the fuzzer's bytes; once they run out, with EINVAL,
// unless the bytes asked it never to stop.
struct FuzzedNode {
    FuzzedDataProvider& input;
    bool endless;
    long questions = 0;

    int operator()(unsigned long request, void* argument) {
        ++questions;
        if (input.remaining_bytes() == 0 && !endless) return EINVAL;
        if (input.ConsumeIntegralInRange(0, 15) == 0) return EINVAL;
        switch (request) {
            case VIDIOC_QUERYCAP: {
                auto* caps = static_cast<v4l2_capability*>(argument);
                caps->capabilities = input.ConsumeIntegral<__u32>();
                caps->device_caps = input.ConsumeIntegral<__u32>();
                input.ConsumeData(caps->bus_info, sizeof caps->bus_info);
                return 0;
            }
            case VIDIOC_ENUM_FMT: {
                auto* format = static_cast<v4l2_fmtdesc*>(argument);
                format->pixelformat = input.ConsumeIntegral<__u32>();
                input.ConsumeData(format->description, sizeof format->description);
                return 0;
            }
            case VIDIOC_ENUM_FRAMESIZES: {
                auto* size = static_cast<v4l2_frmsizeenum*>(argument);
                size->type = input.ConsumeIntegralInRange<__u32>(0, 4);
                input.ConsumeData(&size->stepwise, sizeof size->stepwise);
                return 0;
            }
            case VIDIOC_ENUM_FRAMEINTERVALS: {
                auto* interval = static_cast<v4l2_frmivalenum*>(argument);
                interval->type = input.ConsumeIntegralInRange<__u32>(0, 4);
                input.ConsumeData(&interval->stepwise, sizeof interval->stepwise);
                return 0;
            }
            default:
                return ENOTTY;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool endless = input.ConsumeBool();
    const cv::Size taken(input.ConsumeIntegralInRange(0, 5000),
                         input.ConsumeIntegralInRange(0, 5000));
    TakenFormat took{input.ConsumeBytesAsString(4), taken,
                     input.ConsumeFloatingPointInRange<double>(0, 1000)};
    FuzzedNode node{input, endless};
    const std::vector<FormatOffer> offers = listFormatOffers(std::ref(node), taken);

    // However the node answers, the questions end: formats, sizes and intervals are capped.
    REQUIRE(node.questions <= 1 + 65 * (257 + 2 * 65));
    REQUIRE(offers.size() <= 64);
    for (const FormatOffer& offer : offers) {
        REQUIRE(offer.largest.width > 0 && offer.largest.height > 0);
        REQUIRE(offer.largest.width <= 32768 && offer.largest.height <= 32768);
        REQUIRE(offer.smallest.width >= 0 && offer.smallest.height >= 0);
        REQUIRE(offer.fpsAtLargest >= 0 && offer.fpsAtTaken >= 0);
        REQUIRE(offer.description.size() <= 32);  // the kernel's field, without its zero
    }
    // The modes worth reading are few, of a size a format offers, asked for by a code only
    // where there is one; their code is printable.
    for (const std::vector<CameraMode>& modes :
         {chooseBetterModes(offers, took), modesToSearch(offers, took)}) {
        REQUIRE(modes.size() <= 3);
        for (const CameraMode& mode : modes) {
            REQUIRE(mode.size.width > 0 && mode.size.height > 0);
            REQUIRE(!mode.setFourcc || mode.fourcc.size() == 4);
            for (const Finding& code :
                 modeCode(0, "V4L2", mode, {"FOURCC", "FRAME_WIDTH", "FRAME_HEIGHT", "FPS"})) {
                REQUIRE(printable(printableText(sentenceOf(code))));
            }
        }
    }
    // A camera is of one kind, and only modes of its own kind are offered to it; what it is
    // told stays short and printable.
    const CameraKind kind = kindOfOffers(offers);
    for (const std::vector<CameraMode>& modes :
         {chooseBetterModes(offers, took), modesToSearch(offers, took)}) {
        for (const CameraMode& mode : modes) {
            REQUIRE(kind == CameraKind::Unknown || formatKind(mode.fourcc) == kind);
        }
    }
    const std::vector<std::string> converted = {"YUYV", "MJPG", "GREY"};
    Findings told =
        judgeOwnValues(3, kind, offers, OwnValuesRead{}, std::vector<int>{0, 1}, "V4L2");
    if (std::optional<Finding> unread = explainUnreadFormats(3, offers, converted, std::nullopt)) {
        // Told only of a camera none of whose formats OpenCV converts.
        for (const FormatOffer& offer : offers) {
            REQUIRE(std::find(converted.begin(), converted.end(), offer.fourcc) == converted.end());
        }
        told.push_back(*unread);
    }
    for (const Finding& finding : told) {
        const std::string sentence = sentenceOf(finding);
        REQUIRE(sentence.size() < 1000);
        REQUIRE(printable(printableText(sentence)));
    }
    const Findings findings = describeOffers(offers, took);
    REQUIRE(findings.size() <= 6);
    for (const Finding& finding : findings) {
        const std::string sentence = sentenceOf(finding);
        REQUIRE(sentence.size() < 1000);
        REQUIRE(printable(printableText(sentence)));
    }
    return 0;
}
