// The device enumeration on Windows: DirectShow's video input device category.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

#include "devices/DeviceList.h"

// Appends one entry per device that `devices` hands out: its "FriendlyName", or its
// fallback name when that cannot be read. Stops at the first result other than S_OK.
void collectDeviceNames(IEnumMoniker* devices, DeviceList* names);

// The text of a BSTR in the active ANSI code page, by its length.
std::string bstrToString(BSTR text);

// `length` UTF-16 code units in the active ANSI code page; empty when the conversion fails.
std::string wideToNarrow(const wchar_t* text, int length);
