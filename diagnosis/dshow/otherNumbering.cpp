// How Media Foundation numbers the cameras of DirectShow's list, asked on a COM thread.
#include "diagnosis/otherNumbering.h"

#include <objbase.h>

#include <optional>
#include <thread>

#include "devices/dshowDevices.h"
#include "devices/mediaFoundationDevices.h"

Findings otherNumberings(const DeviceList& devices) {
    std::vector<std::string> paths;
    std::optional<std::vector<MediaFoundationDevice>> listed;
    // COM on a thread of its own, as the device walk has it.
    std::thread([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
        paths = videoInputDevicePaths();
        listed = mediaFoundationDevices();
        CoUninitialize();
    }).join();
    std::vector<ListedCamera> directShow;
    for (std::size_t k = 0; k < devices.size(); ++k) {
        directShow.push_back({devices[k], k < paths.size() ? paths[k] : std::string()});
    }
    std::vector<ListedCamera> mediaFoundation;
    for (const MediaFoundationDevice& device :
         listed.value_or(std::vector<MediaFoundationDevice>{})) {
        mediaFoundation.push_back({device.name, device.link});
    }
    return compareNumberings(directShow, mediaFoundation, listed.has_value());
}
