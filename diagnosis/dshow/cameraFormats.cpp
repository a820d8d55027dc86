// Enumerates a DirectShow camera's stream capabilities, reached through the same device walk
// that numbers the cameras.
#include "diagnosis/dshow/cameraFormats.h"

#include <dvdmedia.h>  // VIDEOINFOHEADER2

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "devices/dshowDevices.h"

namespace {

// A filter says how many capabilities it has; no camera has more than this.
constexpr int mostCapabilities = 1024;
// No picture is wider or higher than this; a larger side, or one of 0 or less, is nonsense.
constexpr LONG largestSide = 1 << 15;

bool sensible(LONG width, LONG height) {
    return width > 0 && height > 0 && width <= largestSide && height <= largestSide;
}

// One stream capability: a range of sizes (often a single size) at up to a rate.
struct Capability {
    std::string name;
    cv::Size smallest;
    cv::Size largest;
    cv::Size step;  // 0: only the ends of the range
    double fps;
};

void freeMediaType(AM_MEDIA_TYPE* type) {
    if (type == nullptr) return;
    if (type->cbFormat != 0) CoTaskMemFree(type->pbFormat);
    if (type->pUnk != nullptr) type->pUnk->Release();
    CoTaskMemFree(type);
}

// The picture's header in the media type's format block; nullptr for other formats.
const BITMAPINFOHEADER* pictureHeader(const AM_MEDIA_TYPE& type) {
    if (type.pbFormat == nullptr) return nullptr;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    }
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    }
    return nullptr;
}

REFERENCE_TIME averageFrameTime(const AM_MEDIA_TYPE& type) {
    if (type.formattype == FORMAT_VideoInfo) {
        return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    }
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
}

// DirectShow counts frame intervals in units of 100 ns.
double framesPerSecond(REFERENCE_TIME interval) { return interval > 0 ? 1e7 / interval : 0; }

// The shortest frame interval a capability allows. Some filters (wine's) swap its two ends.
REFERENCE_TIME shortestInterval(const VIDEO_STREAM_CONFIG_CAPS& caps, const AM_MEDIA_TYPE& type) {
    const REFERENCE_TIME low = std::min(caps.MinFrameInterval, caps.MaxFrameInterval);
    const REFERENCE_TIME high = std::max(caps.MinFrameInterval, caps.MaxFrameInterval);
    if (low > 0) return low;
    return high > 0 ? high : averageFrameTime(type);
}

cv::Size sizeOf(const SIZE& size) { return cv::Size(size.cx, size.cy); }

bool offers(const Capability& capability, cv::Size size) {
    const auto within = [](int value, int low, int high, int step) {
        if (value == low || value == high) return true;
        return value > low && value < high && step > 0 && (value - low) % step == 0;
    };
    return within(size.width, capability.smallest.width, capability.largest.width,
                  capability.step.width) &&
           within(size.height, capability.smallest.height, capability.largest.height,
                  capability.step.height);
}

// Capability `index`, when it is a picture format that can be named.
bool readCapability(IAMStreamConfig* config, int index, Capability& capability) {
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps{};
    if (FAILED(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)))) return false;
    const BITMAPINFOHEADER* header = type ? pictureHeader(*type) : nullptr;
    const bool picture = header != nullptr && type->majortype == MEDIATYPE_Video &&
                         !subtypeName(type->subtype).empty();
    // Drivers that fill in the range give one capability per range; others, per size.
    const bool ranged = sensible(caps.MinOutputSize.cx, caps.MinOutputSize.cy) &&
                        sensible(caps.MaxOutputSize.cx, caps.MaxOutputSize.cy);
    // Top-down pictures count their height negative.
    const LONG height =
        header != nullptr && header->biHeight != LONG_MIN ? std::abs(header->biHeight) : 0;
    const bool usable = picture && (ranged || sensible(header->biWidth, height));
    if (usable) {
        const cv::Size size(header->biWidth, height);
        capability.name = subtypeName(type->subtype);
        capability.smallest = ranged ? sizeOf(caps.MinOutputSize) : size;
        capability.largest = ranged ? sizeOf(caps.MaxOutputSize) : size;
        capability.step = cv::Size(caps.OutputGranularityX, caps.OutputGranularityY);
        capability.fps = framesPerSecond(shortestInterval(caps, *type));
    }
    freeMediaType(type);
    return usable;
}

}  // namespace

std::string subtypeName(const GUID& subtype) {
    // Subtypes made from a four-character code: XXXXXXXX-0000-0010-8000-00AA00389B71.
    static const GUID fourccBase = {
        0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    GUID base = subtype;
    base.Data1 = 0;
    // Greyscale and depth subtypes numbered as Direct3D's formats (L8 50, D16 80, L16 81), and
    // their infrared forms, whose second part is 2 (ksmedia.h's KSMEDIA_L8_IR, L16_IR: the
    // formats of the infrared cameras of Windows Hello).
    const bool infrared = base.Data2 == 0x0002;
    if (infrared) base.Data2 = 0;
    if (IsEqualGUID(base, fourccBase)) {
        switch (subtype.Data1) {
            case 50:
                return infrared ? "L8_IR" : "L8";
            case 80:
                return infrared ? "" : "D16";
            case 81:
                return infrared ? "L16_IR" : "L16";
            default:
                break;
        }
        if (!infrared) return fourccText(subtype.Data1);
    }
    struct Named {
        const GUID& subtype;
        const char* name;
    };
    static const Named rgb[] = {{MEDIASUBTYPE_RGB24, "RGB24"},   {MEDIASUBTYPE_RGB32, "RGB32"},
                                {MEDIASUBTYPE_ARGB32, "ARGB32"}, {MEDIASUBTYPE_RGB565, "RGB565"},
                                {MEDIASUBTYPE_RGB555, "RGB555"}, {MEDIASUBTYPE_RGB8, "RGB8"}};
    for (const Named& named : rgb) {
        if (IsEqualGUID(subtype, named.subtype)) return named.name;
    }
    return {};
}

std::vector<FormatOffer> listFormatOffers(IAMStreamConfig* config, cv::Size taken) {
    std::vector<FormatOffer> offered;
    int count = 0;
    int capsSize = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &capsSize)) ||
        capsSize != sizeof(VIDEO_STREAM_CONFIG_CAPS)) {
        return offered;
    }
    for (int index = 0; index < std::min(count, mostCapabilities); ++index) {
        Capability capability;
        if (!readCapability(config, index, capability)) continue;
        // Capabilities of one subtype make one format, in the order the filter gave them.
        auto offer = std::find_if(offered.begin(), offered.end(), [&](const FormatOffer& o) {
            return o.fourcc == capability.name;
        });
        if (offer == offered.end()) {
            offered.push_back(
                {capability.name, "", capability.smallest, capability.largest, capability.fps, 0});
            offer = offered.end() - 1;
        }
        if (capability.smallest.area() < offer->smallest.area()) {
            offer->smallest = capability.smallest;
        }
        if (capability.largest.area() > offer->largest.area()) {
            offer->largest = capability.largest;
            offer->fpsAtLargest = capability.fps;
        } else if (capability.largest == offer->largest) {
            offer->fpsAtLargest = std::max(offer->fpsAtLargest, capability.fps);
        }
        if (offers(capability, taken))
            offer->fpsAtTaken = std::max(offer->fpsAtTaken, capability.fps);
        // A ranged capability is listed by its largest size.
        auto rate = std::find_if(offer->rates.begin(), offer->rates.end(),
                                 [&](const SizeRate& r) { return r.size == capability.largest; });
        if (rate == offer->rates.end()) {
            offer->rates.push_back({capability.largest, capability.fps});
        } else {
            rate->fps = std::max(rate->fps, capability.fps);
        }
    }
    return offered;
}

IAMStreamConfig* captureStreamConfig(IBaseFilter* filter) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IAMStreamConfig* config = nullptr;
    IPin* pin = nullptr;
    while (config == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT &&
            FAILED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) {
            config = nullptr;
        }
        pin->Release();
    }
    pins->Release();
    return config;
}

std::vector<FormatOffer> offeredFormats(int deviceIndex, cv::Size taken) {
    std::vector<FormatOffer> offered;
    // COM on a thread of its own, as the device walk has it.
    std::thread([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        if (IBaseFilter* filter = bindVideoInputDevice(deviceIndex)) {
            if (IAMStreamConfig* config = captureStreamConfig(filter)) {
                offered = listFormatOffers(config, taken);
                config->Release();
            }
            filter->Release();
        }
        CoUninitialize();
    }).join();
    return offered;
}
