// What the USB cameras that stream now reserve of their host controllers' periodic bandwidth,
// read from sysfs: why a camera's stream could not start beside them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "diagnosis/finding.h"
#include "diagnosis/v4l2/mediaPipeline.h"

// The bytes per microframe (or frame, at full speed) that alternate setting `alternate` of
// interface `interfaceNumber` reserves: the sum of its isochronous endpoints' packets, each
// times its transactions per microframe. `descriptors` is a USB device's as sysfs keeps them
// (the device's, then its first configuration's). None when that setting is not there.
std::optional<int> alternateSettingBytes(const std::string& descriptors, int interfaceNumber,
                                         int alternate);

// Every USB video streaming interface under `root`/sys/bus/usb/devices set to an alternate
// setting that moves data: its camera's node and name, its bus, its host controller, the
// setting, the bytes it reserves, and the other processes that hold its node, or whether this
// one does. And every host
// controller there, by its root hub.
Facts usbStreamingNow(const std::filesystem::path& root);

// "open.usb-bandwidth" when /dev/video`index` under `root` is a USB camera whose stream does not
// start for want of bandwidth (`probe` fails with ENOSPC, as VIDIOC_STREAMON does then): its bus
// and controller, what streams now and reserves what, and the machine's controllers. None for
// any other node or failure.
std::optional<Finding> explainBandwidthRefusal(const std::filesystem::path& root, int index,
                                               const StreamProbe& probe);
