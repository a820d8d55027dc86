// A DirectShow camera's stream capabilities, read from fake COM objects that count their
// references.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "diagnosis/dshow/cameraFormats.h"
#include "tests/fakeCom.h"

namespace {

// One capability of the fake: a picture format, or a case the reader must pass over.
struct CapabilitySpec {
    GUID subtype;
    cv::Size size;
    // Zero means that the capability names no interval, and the reader must then use the one in
    // the media type.
    REFERENCE_TIME minFrameInterval;
    cv::Size rangeFrom{};  // with rangeTo and step: a range of sizes
    cv::Size rangeTo{};
    cv::Size step{};
    bool audio = false;
    bool fails = false;
    REFERENCE_TIME maxFrameInterval = 0;
    int formatBytes = sizeof(VIDEOINFOHEADER);  // a broken filter's may be shorter
    bool nullFormat = false;
    LONG height = 0;  // when set, the header's height as it stands
};

// Answers from a list of specs, one for each index. The public fields let a test make the filter
// lie about its count or its structure's size, and the base class counts references so a test can
// see whether one was kept.
class FakeStreamConfig : public Fake<IAMStreamConfig> {
public:
    explicit FakeStreamConfig(std::vector<CapabilitySpec> specs) : specs_(std::move(specs)) {}

    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int* count, int* size) override {
        *count = claimedCount >= 0 ? claimedCount : static_cast<int>(specs_.size());
        *size = capsSize;
        return S_OK;
    }
    // On success the caller owns both the media type and its format block, which is why they come
    // from CoTaskMemAlloc. A failing spec returns before anything is allocated, leaving nothing to
    // free.
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* data) override {
        // Counted before the index is checked, so questions past the end of the list count as
        // well.
        ++questions;
        if (index < 0 || index >= static_cast<int>(specs_.size())) return E_INVALIDARG;
        const CapabilitySpec& spec = specs_[index];
        if (spec.fails) return E_FAIL;
        auto* media = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        *media = AM_MEDIA_TYPE{};
        media->majortype = spec.audio ? MEDIATYPE_Audio : MEDIATYPE_Video;
        media->subtype = spec.subtype;
        media->formattype = FORMAT_VideoInfo;
        // Only the stated length shrinks for a broken filter. The block below always has its full
        // size, so the reader is tested on whether it heeds the length.
        media->cbFormat = spec.formatBytes;
        auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
        *info = VIDEOINFOHEADER{};
        info->bmiHeader.biWidth = spec.size.width;
        // top-down pictures count negative
        info->bmiHeader.biHeight = spec.height != 0 ? spec.height : -spec.size.height;
        // 400000 units of 100 ns are 40 ms, so this is the 25 fps expected where a capability has
        // no interval of its own.
        info->AvgTimePerFrame = 400000;
        media->pbFormat = reinterpret_cast<BYTE*>(info);
        // The block is freed before its pointer is cleared, or it would leak. The stated length
        // stays as it was, so the reader has to check the pointer too.
        if (spec.nullFormat) {
            CoTaskMemFree(info);
            media->pbFormat = nullptr;
        }
        *type = media;
        auto* caps = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(data);
        *caps = VIDEO_STREAM_CONFIG_CAPS{};
        // The shortest interval gives the fastest rate: 333333 units make 1e7 / 333333, about 30
        // fps.
        caps->MinFrameInterval = spec.minFrameInterval;
        caps->MaxFrameInterval = spec.maxFrameInterval;
        caps->MinOutputSize = {spec.rangeFrom.width, spec.rangeFrom.height};
        caps->MaxOutputSize = {spec.rangeTo.width, spec.rangeTo.height};
        caps->OutputGranularityX = spec.step.width;
        caps->OutputGranularityY = spec.step.height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }

    int capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    int claimedCount = -1;  // the count the filter says it has; -1: the true one
    int questions = 0;

private:
    std::vector<CapabilitySpec> specs_;
};

// The expected rates are written as the same division, 1e7 by the interval, because a rounded 30
// would fail the comparison of doubles.
void expectOffer(const FormatOffer& offer, const char* fourcc, cv::Size smallest, cv::Size largest,
                 double fpsAtLargest, double fpsAtTaken) {
    EXPECT_EQ(offer.fourcc, fourcc);
    EXPECT_EQ(offer.description, "");  // DirectShow has no words for its formats
    EXPECT_EQ(offer.smallest, smallest);
    EXPECT_EQ(offer.largest, largest);
    EXPECT_DOUBLE_EQ(offer.fpsAtLargest, fpsAtLargest);
    EXPECT_DOUBLE_EQ(offer.fpsAtTaken, fpsAtTaken);
}

const cv::Size vga(640, 480);
const cv::Size fullHd(1920, 1080);
constexpr REFERENCE_TIME at30 = 333333;  // 100 ns units
constexpr REFERENCE_TIME at5 = 2000000;

TEST(DshowOffers, CapabilitiesOfOneSubtypeMakeOneFormat) {
    FakeStreamConfig config({
        {MEDIASUBTYPE_MJPG, vga, at30},
        {MEDIASUBTYPE_YUY2, fullHd, at5},
        {MEDIASUBTYPE_MJPG, fullHd, at30},
        {MEDIASUBTYPE_YUY2, vga, at30},
        {MEDIASUBTYPE_YUY2, {320, 240}, 0},  // no interval in the caps: the media type's 25 fps
        {MEDIASUBTYPE_RGB24, {}, 666666, {160, 120}, {1280, 720}, {8, 8}},
        {MEDIASUBTYPE_MJPG, {3840, 2160}, at5, {}, {}, {}, /*audio=*/true},
        {MEDIASUBTYPE_MJPG, {3840, 2160}, at5, {}, {}, {}, false, /*fails=*/true},
        {GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, {3840, 2160}, at5},  // unnamed
        // The two ends of the interval swapped, as wine's filter gives them.
        {MEDIASUBTYPE_UYVY, vga, at5, {}, {}, {}, false, false, /*maxFrameInterval=*/at30},
    });
    const std::vector<FormatOffer> offers = listFormatOffers(&config, vga);
    // Formats come in the order of their first capability. The audio, failing and unnamed entries
    // are all 3840x2160, so one let through would show as a fifth format or as a larger MJPG size.
    ASSERT_EQ(offers.size(), 4u);
    expectOffer(offers[0], "MJPG", vga, fullHd, 1e7 / at30, 1e7 / at30);
    // The two rates differ: 5 fps at the largest size, 1920x1080, but 30 at the 640x480 taken.
    expectOffer(offers[1], "YUY2", {320, 240}, fullHd, 1e7 / at5, 1e7 / at30);
    // The taken size lies on the range's grid: 640 is 160 plus 60 steps of 8, and 480 is 120 plus
    // 45. So the range's rate, about 15 fps, holds for it too.
    expectOffer(offers[2], "RGB24", {160, 120}, {1280, 720}, 1e7 / 666666, 1e7 / 666666);
    // The minimum given is the longer interval, so the shorter of the two must be used: 30 fps and
    // not 5.
    expectOffer(offers[3], "UYVY", vga, vga, 1e7 / at30, 1e7 / at30);
    // The fake is back at the one reference it began with, so the listing kept none.
    EXPECT_EQ(config.refs, 1u);
}

TEST(DshowOffers, ASizeOffTheGranularityIsNotOffered) {
    FakeStreamConfig config({{MEDIASUBTYPE_RGB24, {}, at30, {160, 120}, {1280, 720}, {8, 8}}});
    // 644 is within the range, but 484 above its minimum of 160, which is 60.5 steps of 8. The
    // format is still listed, with a rate of 0 at that size.
    EXPECT_EQ(listFormatOffers(&config, {644, 480}).at(0).fpsAtTaken, 0);
}

TEST(DshowOffers, CapabilitiesOfAnotherLayoutAreNotRead) {
    FakeStreamConfig config({{MEDIASUBTYPE_MJPG, vga, at30}});
    // The capability itself is a good MJPG one; only the stated size of the structure is wrong,
    // and that alone must stop the reading.
    config.capsSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    EXPECT_TRUE(listFormatOffers(&config, vga).empty());
}

// The input pin has a configuration but the wrong direction, and the plain output has the
// direction but no configuration. Both come before the right pin, so each condition is tested.
TEST(DshowOffers, TheFirstOutputPinWithAStreamConfigurationIsTheCapturePin) {
    FakeStreamConfig config({});
    FakeStreamConfig inputsConfig({});
    FakePin input(PINDIR_INPUT, &inputsConfig);
    FakePin plainOutput(PINDIR_OUTPUT, nullptr);
    FakePin capture(PINDIR_OUTPUT, &config);
    FakeEnumPins pins({&input, &plainOutput, &capture});
    FakeFilter filter(&pins);

    IAMStreamConfig* found = captureStreamConfig(&filter);
    EXPECT_EQ(found, &config);
    // The stream configuration comes with a reference that the caller must release, or the count
    // below would be 2. The check for null is needed because EXPECT lets the test go on.
    if (found != nullptr) found->Release();
    for (ULONG refs : {config.refs, inputsConfig.refs, input.refs, plainOutput.refs, capture.refs,
                       pins.refs, filter.refs}) {
        EXPECT_EQ(refs, 1u);
    }

    // A filter that gives no list of pins must lead to null, just like a list that ends without a
    // match.
    FakeFilter pinless(nullptr);
    EXPECT_EQ(captureStreamConfig(&pinless), nullptr);
    FakeEnumPins noCapture({&input, &plainOutput});
    FakeFilter withoutCapture(&noCapture);
    EXPECT_EQ(captureStreamConfig(&withoutCapture), nullptr);
    EXPECT_EQ(noCapture.refs, 1u);
}

// Seven capabilities go in and two formats come out. The first five have no usable format block or
// size and are dropped whole; the last two have one bad part each and keep the rest.
TEST(DshowOffersFromABrokenFilter, WhatNoPictureHasIsLeftOut) {
    CapabilitySpec shortBlock{MEDIASUBTYPE_MJPG, fullHd, at30};
    shortBlock.formatBytes = sizeof(VIDEOINFOHEADER) - 1;
    CapabilitySpec noBlock{MEDIASUBTYPE_MJPG, fullHd, at30};
    noBlock.nullFormat = true;
    CapabilitySpec noHeight{MEDIASUBTYPE_MJPG, {1920, 0}, at30};
    CapabilitySpec negativeWidth{MEDIASUBTYPE_MJPG, {-1920, 1080}, at30};
    CapabilitySpec lowestHeight{MEDIASUBTYPE_MJPG, fullHd, at30};
    lowestHeight.height = LONG_MIN;  // its magnitude does not fit
    // The range starts below zero and reaches 1073741824, so it is ignored, but the header's
    // 640x480 still counts.
    CapabilitySpec hugeRange{MEDIASUBTYPE_MJPG, vga, at30, {-5, -5}, {1 << 30, 1 << 30}, {1, 1}};
    CapabilitySpec noInterval{MEDIASUBTYPE_YUY2, vga, 0};
    FakeStreamConfig config(
        {shortBlock, noBlock, noHeight, negativeWidth, lowestHeight, hugeRange, noInterval});
    const std::vector<FormatOffer> offers = listFormatOffers(&config, vga);
    ASSERT_EQ(offers.size(), 2u);
    expectOffer(offers[0], "MJPG", vga, vga, 1e7 / at30, 1e7 / at30);  // the range ignored
    expectOffer(offers[1], "YUY2", vga, vga, 25, 25);                  // the media type's own rate
}

TEST(DshowOffersFromABrokenFilter, ACountThatLiesIsNotBelieved) {
    FakeStreamConfig config({{MEDIASUBTYPE_MJPG, vga, at30}});
    config.claimedCount = 2000000000;
    EXPECT_EQ(listFormatOffers(&config, vga).size(), 1u);
    // The reader goes on after a refused index but stops at 1024 questions: one is answered, the
    // other 1023 are refused. Without the limit it would ask two billion times.
    EXPECT_EQ(config.questions, 1024);
}

TEST(DshowOffers, SubtypeNames) {
    EXPECT_EQ(subtypeName(MEDIASUBTYPE_MJPG), "MJPG");
    EXPECT_EQ(subtypeName(MEDIASUBTYPE_YUY2), "YUY2");
    EXPECT_EQ(subtypeName(MEDIASUBTYPE_RGB32), "RGB32");
    EXPECT_EQ(subtypeName(FORMAT_VideoInfo), "");  // not made from a four-character code
    // Windows Hello's infrared formats, and the greyscale and depth ones numbered as Direct3D's.
    const GUID l8Infrared = {50, 0x0002, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    const GUID l16 = {81, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    const GUID d16 = {80, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    EXPECT_EQ(subtypeName(l8Infrared), "L8_IR");
    EXPECT_EQ(formatKind(subtypeName(l8Infrared)), CameraKind::Infrared);
    // The kind is found through the name, so a subtype that lost its name would lose its kind as
    // well.
    EXPECT_EQ(formatKind(subtypeName(l16)), CameraKind::Thermal);
    EXPECT_EQ(formatKind(subtypeName(d16)), CameraKind::Depth);
}

}  // namespace
