// Reads what a USB camera's streaming endpoints carry from the descriptors sysfs keeps.
#include "diagnosis/v4l2/usbLink.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "devices/v4l2Devices.h"
#include "diagnosis/v4l2/usbDescriptors.h"

namespace fs = std::filesystem;

namespace {

// A UVC payload header takes up to 12 bytes of each transfer.
constexpr int payloadHeader = 12;

}  // namespace

// Walks the descriptor chain once, keeping in `streaming` whether the last interface descriptor
// was a video streaming one, and takes the fastest isochronous IN endpoint found under such
// interfaces.
std::optional<UsbLink> parseStreamingLink(const std::string& descriptors, int speedMbps) {
    // The packet and interval arithmetic below fits these two speeds; SuperSpeed devices give part
    // of the figures in companion descriptors, which are not read here.
    if (speedMbps != 12 && speedMbps != 480) return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(descriptors[at]); };
    std::optional<UsbLink> best;
    bool streaming = false;
    for (std::size_t at = 0; at + 2 <= descriptors.size();) {
        const std::size_t length = byte(at);
        // A length of 0 would never advance, and a descriptor that runs past the end would be read
        // out of bounds. What was found before it still counts.
        if (length < 2 || at + length > descriptors.size()) break;
        const unsigned char type = byte(at + 1);
        if (type == usbDescriptors::interface && length >= 9) {
            streaming = byte(at + 5) == usbDescriptors::videoClass &&
                        byte(at + 6) == usbDescriptors::videoStreaming;
        } else if (type == usbDescriptors::endpoint && length >= 7 && streaming) {
            const bool in = (byte(at + 2) & 0x80) != 0;
            const bool isochronous = (byte(at + 3) & 0x03) == 1;
            const int packetField = byte(at + 4) | (byte(at + 5) << 8);
            // The interval is an exponent: 1 gives 125 us at high speed, 4 gives 8 * 125 = 1000
            // us. Clamping keeps the shift below between 0 and 15, where a 0 from the device would
            // make it negative.
            const int interval = std::clamp<int>(byte(at + 6), 1, 16);
            if (in && isochronous) {
                UsbLink link;
                link.speedMbps = speedMbps;
                link.packetBytes = packetField & 0x7ff;
                link.packetsPerInterval = speedMbps == 480 ? ((packetField >> 11) & 0x3) + 1 : 1;
                // High speed counts in 125 us microframes, full speed in 1 ms frames.
                link.intervalUs = (speedMbps == 480 ? 125.0 : 1000.0) * (1 << (interval - 1));
                const int payload = link.packetBytes * link.packetsPerInterval - payloadHeader;
                // At high speed, 3 packets of 1024 bytes each 125 us leave 3072 - 12 = 3060 bytes,
                // or 24,480,000 a second. An endpoint of packet size 0 would come out negative and
                // is held at 0.
                link.bytesPerSecond = std::max(0, payload) * 1e6 / link.intervalUs;
                if (!best || link.bytesPerSecond > best->bytesPerSecond) best = link;
            }
        }
        at += length;
    }
    return best;
}

std::optional<UsbLink> usbLinkOf(const fs::path& root, int index) {
    std::error_code error;
    const fs::path interface = fs::canonical(
        root / ("sys/class/video4linux/video" + std::to_string(index)) / "device", error);
    if (error) return std::nullopt;
    // The node's `device` link resolves to the USB interface; speed and descriptors are kept one
    // directory up, at the device.
    const fs::path device = interface.parent_path();
    const std::optional<std::string> speed = readAttribute(device / "speed");
    const std::optional<std::string> descriptors = usbDescriptors::readDescriptors(device);
    if (!speed || !descriptors) return std::nullopt;
    // A speed such as "5000" is read here and turned down by parseStreamingLink.
    return parseStreamingLink(*descriptors,
                              static_cast<int>(std::strtol(speed->c_str(), nullptr, 10)));
}

std::optional<UsbLink> cameraUsbLink(int deviceIndex) { return usbLinkOf("/", deviceIndex); }
