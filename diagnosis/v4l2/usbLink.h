// A V4L2 camera's USB link, from the descriptors the kernel keeps of its USB device.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "diagnosis/usbLink.h"

// The link that `descriptors` (a USB device's configuration descriptors, as sysfs has them)
// give a video streaming interface's isochronous IN endpoints at `speedMbps`: the largest of
// their alternate settings. None without such an endpoint, or at a speed other than full (12)
// or high (480).
std::optional<UsbLink> parseStreamingLink(const std::string& descriptors, int speedMbps);

// The link of /dev/video`index` under `root`: its USB device's descriptors and speed, found
// through sys/class/video4linux/videoN/device.
std::optional<UsbLink> usbLinkOf(const std::filesystem::path& root, int index);
