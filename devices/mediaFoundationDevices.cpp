// Lists Media Foundation's video capture devices, as OpenCV's Media Foundation back end does.
#include "devices/mediaFoundationDevices.h"

#include <mfapi.h>

#include "devices/dshowDevices.h"

namespace {

// The string attribute `key` of `device`; empty when it cannot be read.
std::string stringAttribute(IMFActivate* device, REFGUID key) {
    WCHAR* value = nullptr;
    UINT32 length = 0;
    if (FAILED(device->GetAllocatedString(key, &value, &length)) || value == nullptr) return {};
    // The text is copied before CoTaskMemFree, since GetAllocatedString leaves the buffer to its
    // caller. `length` does not count the terminating zero.
    std::string text = wideToNarrow(value, static_cast<int>(length));
    CoTaskMemFree(value);
    return text;
}

}  // namespace

std::vector<MediaFoundationDevice> collectMediaFoundationDevices(IMFActivate** devices,
                                                                 UINT32 count) {
    std::vector<MediaFoundationDevice> listed;
    for (UINT32 i = 0; devices != nullptr && i < count; ++i) {
        if (devices[i] == nullptr) continue;
        // A device whose strings cannot be read is still listed, with empty fields, so that the
        // devices after it keep their numbers.
        listed.push_back(
            {stringAttribute(devices[i], MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME),
             stringAttribute(devices[i], MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_SYMBOLIC_LINK)});
        devices[i]->Release();
    }
    CoTaskMemFree(devices);
    return listed;
}

std::optional<std::vector<MediaFoundationDevice>> mediaFoundationDevices() {
    if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) return std::nullopt;
    // Stays without a value until the enumeration succeeds. A machine with no camera therefore
    // gives an empty list, while a failed query gives none.
    std::optional<std::vector<MediaFoundationDevice>> listed;
    IMFAttributes* query = nullptr;
    if (SUCCEEDED(MFCreateAttributes(&query, 1)) &&
        SUCCEEDED(query->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                                 MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID))) {
        IMFActivate** devices = nullptr;
        UINT32 count = 0;
        if (SUCCEEDED(MFEnumDeviceSources(query, &devices, &count))) {
            listed = collectMediaFoundationDevices(devices, count);
        }
    }
    if (query != nullptr) query->Release();
    // Balances the successful MFStartup on the paths where the query fails too; the query and the
    // devices are released before it.
    MFShutdown();
    return listed;
}
