// What a camera's USB link can carry, and whether the frames came as fast as it carries them.
#pragma once

#include <optional>

#include "diagnosis/cameraFormats.h"
#include "diagnosis/finding.h"

// The most a camera's video streaming endpoints carry, as its USB descriptors say.
struct UsbLink {
    int speedMbps = 0;           // the bus speed the camera runs at: 12, 480
    double bytesPerSecond = 0;   // picture data, the payload headers taken off
    int packetBytes = 0;         // the largest endpoint's packet
    int packetsPerInterval = 1;  // its transactions in one service interval
    double intervalUs = 0;       // its service interval
};

// The USB link of camera `deviceIndex`, asked of the platform; none when the camera is not a
// USB camera with isochronous streaming, or the platform cannot tell.
std::optional<UsbLink> cameraUsbLink(int deviceIndex);

// "timing.usb-link" when the picture `taken` needs more than `link` carries at the rate the
// camera was set to, and the driver delivered no faster than the link allows
// (`driverFps`); none otherwise, or for a format whose size a frame cannot be told (MJPG).
std::optional<Finding> judgeUsbLink(const UsbLink& link, const TakenFormat& taken,
                                    double driverFps);

// The bytes of one uncompressed frame of `fourcc` at `size`; 0 when not known.
double frameBytes(const std::string& fourcc, cv::Size size);
