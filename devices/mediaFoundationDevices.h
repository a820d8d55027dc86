// Media Foundation's video capture devices, the list OpenCV's CAP_MSMF numbers its cameras by.
#pragma once

#include <mfidl.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A device as Media Foundation names it: its friendly name and its symbolic link (the device
// path DirectShow knows it by too).
struct MediaFoundationDevice {
    std::string name;
    std::string link;
};

// Reads each of the `count` devices that MFEnumDeviceSources handed out in `devices`: its
// friendly name and symbolic link, empty where they cannot be read. Releases every device and
// frees the array.
std::vector<MediaFoundationDevice> collectMediaFoundationDevices(IMFActivate** devices,
                                                                 UINT32 count);

// Media Foundation's video capture devices in its order; none when Media Foundation cannot be
// started or asked. COM must be initialised on the calling thread.
std::optional<std::vector<MediaFoundationDevice>> mediaFoundationDevices();
