// The device enumeration on Windows: DirectShow's video input device category.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>
#include <vector>

#include "devices/DeviceList.h"

// Appends one entry per device that `devices` hands out: its "FriendlyName", or its
// fallback name when that cannot be read. Stops at the first result other than S_OK.
void collectDeviceNames(IEnumMoniker* devices, DeviceList* names);

// Appends the "DevicePath" of each device that `devices` hands out, empty where it has none
// (a virtual camera's filter may not). Stops at the first result other than S_OK.
void collectDevicePaths(IEnumMoniker* devices, std::vector<std::string>* paths);

// The device paths of the video input category, in the list's order; COM must be initialised.
std::vector<std::string> videoInputDevicePaths();

// The system device enumerator's walk over the video input category; nullptr when the
// category is empty or cannot be walked. The caller releases it; COM must be initialised.
IEnumMoniker* videoInputDevices();

// The moniker of the device at `position` in that walk, the device the list names there and
// OpenCV opens under that index; nullptr when there is none. The caller releases it.
IMoniker* findVideoInputDevice(int position);

// The capture filter of the device at `position`, bound from its moniker; nullptr when there is
// none or it does not bind. The caller releases it; COM must be initialised.
IBaseFilter* bindVideoInputDevice(int position);

// The text of a BSTR in the active ANSI code page, by its length.
std::string bstrToString(BSTR text);

// `length` UTF-16 code units in the active ANSI code page; empty when the conversion fails.
std::string wideToNarrow(const wchar_t* text, int length);
