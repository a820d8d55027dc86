// Judges whether a camera's frames were held back by what its USB link carries.
#include "diagnosis/usbLink.h"

#include <map>

namespace {

// The frames came no faster than the link allows, within the driver's jitter.
constexpr double linkJitter = 1.1;

}  // namespace

double frameBytes(const std::string& fourcc, cv::Size size) {
    // Formats of 1.5 bytes keep colour at a quarter of the resolution: 640x480 takes 460800 bytes
    // in NV12 and 614400 in YUYV.
    static const std::map<std::string, double> bytesPerPixel = {
        {"YUYV", 2},   {"YUY2", 2},   {"UYVY", 2},   {"YVYU", 2},   {"VYUY", 2},   {"RGBP", 2},
        {"NV12", 1.5}, {"NV21", 1.5}, {"YU12", 1.5}, {"YV12", 1.5}, {"I420", 1.5}, {"GREY", 1},
        {"Y800", 1},   {"RGB3", 3},   {"BGR3", 3},   {"RGB24", 3}};
    const auto found = bytesPerPixel.find(fourcc);
    if (found == bytesPerPixel.end()) return 0;
    return found->second * size.width * size.height;
}

std::optional<Finding> judgeUsbLink(const UsbLink& link, const TakenFormat& taken,
                                    double driverFps) {
    const double bytes = frameBytes(taken.fourcc, taken.size);
    // Leaves before the divisions below when any figure is unknown; a compressed format ends here
    // too, as its frame size comes back as 0.
    if (bytes <= 0 || link.bytesPerSecond <= 0 || taken.fps <= 0 || driverFps <= 0) {
        return std::nullopt;
    }
    const double needed = bytes * taken.fps;
    const double linkFps = link.bytesPerSecond / bytes;
    // Both must hold: the set rate overloads the link, and the frames came no faster than it
    // allows. YUYV 640x480 at 30 fps needs 18432000 bytes a second; a link of 9216000 carries 15
    // fps, so 14.8 measured is reported, while 20 shows that the link figure was not the limit.
    if (needed <= link.bytesPerSecond || driverFps > linkJitter * linkFps) return std::nullopt;
    Finding limited{"timing.usb-link"};
    limited.facts["bytesPerSecond"] = link.bytesPerSecond;
    limited.facts["neededBytesPerSecond"] = needed;
    limited.facts["packetBytes"] = link.packetBytes;
    limited.facts["packetsPerInterval"] = link.packetsPerInterval;
    limited.facts["intervalUs"] = link.intervalUs;
    limited.facts["speedMbps"] = link.speedMbps;
    limited.facts["fourcc"] = taken.fourcc;
    limited.facts["size"] = sizeFacts(taken.size);
    limited.facts["setFps"] = taken.fps;
    limited.facts["linkFps"] = linkFps;
    limited.facts["driverFps"] = driverFps;
    return limited;
}
