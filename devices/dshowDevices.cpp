// Lists DirectShow's video input devices, in the order OpenCV's DirectShow back end numbers them.
#include "devices/dshowDevices.h"

#include <optional>

#include "devices/cameraKind.h"

namespace {

// The text of the device's property `name` ("FriendlyName", "DevicePath"); none when it
// cannot be read as text.
std::optional<std::string> deviceProperty(IMoniker* device, const wchar_t* name) {
    IPropertyBag* properties = nullptr;
    if (FAILED(device->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                     reinterpret_cast<void**>(&properties)))) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    VARIANT value;
    // VariantInit sets the type to VT_EMPTY, so Read is not handed a leftover type from the stack
    // as the one to convert to.
    VariantInit(&value);
    if (SUCCEEDED(properties->Read(name, &value, nullptr))) {
        if (value.vt == VT_BSTR) text = bstrToString(value.bstrVal);
        // Frees the BSTR that Read allocated, so the text has to be copied out first. A value of
        // another type is cleared too and leaves `text` without a value.
        VariantClear(&value);
    }
    properties->Release();
    return text;
}

}  // namespace

// Converts in two calls: the first, without a buffer, returns the size in bytes, and the second
// fills a string of that size. As the length is explicit, no terminating zero is counted; a length
// of 0 makes the first call return 0, which gives an empty string.
std::string wideToNarrow(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size, '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), size, nullptr, nullptr);
    }
    return narrow;
}

std::string bstrToString(BSTR text) {
    return wideToNarrow(text, static_cast<int>(SysStringLen(text)));
}

void collectDeviceNames(IEnumMoniker* devices, DeviceList* names) {
    IMoniker* device = nullptr;
    for (int position = 0; devices->Next(1, &device, nullptr) == S_OK; ++position) {
        // A device without a readable name still takes an entry, so an entry's place stays the
        // device's place in the walk.
        names->push_back(deviceProperty(device, L"FriendlyName").value_or(fallbackName(position)));
        device->Release();
    }
}

void collectDevicePaths(IEnumMoniker* devices, std::vector<std::string>* paths) {
    IMoniker* device = nullptr;
    while (devices->Next(1, &device, nullptr) == S_OK) {
        // The empty entry holds the device's place: if the second of three has no path, the third
        // is still found at index 2, its camera number.
        paths->push_back(deviceProperty(device, L"DevicePath").value_or(""));
        device->Release();
    }
}

std::vector<std::string> videoInputDevicePaths() {
    std::vector<std::string> paths;
    if (IEnumMoniker* devices = videoInputDevices()) {
        collectDevicePaths(devices, &paths);
        devices->Release();
    }
    return paths;
}

IEnumMoniker* videoInputDevices() {
    ICreateDevEnum* systemDevices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, reinterpret_cast<void**>(&systemDevices)))) {
        return nullptr;
    }
    IEnumMoniker* devices = nullptr;
    HRESULT result =
        systemDevices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &devices, 0);
    if (result == S_FALSE) result = VFW_E_NOT_FOUND;  // the category is empty or missing
    systemDevices->Release();
    return SUCCEEDED(result) ? devices : nullptr;
}

IMoniker* findVideoInputDevice(int position) {
    IEnumMoniker* devices = videoInputDevices();
    if (devices == nullptr) return nullptr;
    IMoniker* device = nullptr;
    // Passed-over monikers are released and nulled, so a position past the end, or a negative one,
    // returns nullptr. At the match the loop breaks before the release, and that reference goes to
    // the caller.
    for (int at = 0; devices->Next(1, &device, nullptr) == S_OK; ++at) {
        if (at == position) break;
        device->Release();
        device = nullptr;
    }
    devices->Release();
    return device;
}

IBaseFilter* bindVideoInputDevice(int position) {
    IMoniker* device = findVideoInputDevice(position);
    if (device == nullptr) return nullptr;
    IBaseFilter* filter = nullptr;
    if (FAILED(device->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                    reinterpret_cast<void**>(&filter)))) {
        filter = nullptr;
    }
    device->Release();
    return filter;
}

void enumerateVideoDevices(DeviceList* names) {
    // 1. COM on this worker thread alone; without it there is nothing to list.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;

    // 2. The walk over the video input category.
    if (IEnumMoniker* devices = videoInputDevices()) {
        collectDeviceNames(devices, names);
        // The enumerator has to go before CoUninitialize closes COM on this thread.
        devices->Release();
    }
    CoUninitialize();
}

// DirectShow tells a device's formats only through its capture filter, which the list does not
// build: the kinds are told of the camera tried, from its formats.
std::vector<CameraKind> listCameraKinds() { return {}; }
