// What a DirectShow camera offers: the stream capabilities of its capture pin.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "diagnosis/cameraFormats.h"

// The formats in `config`'s stream capabilities, each with its sizes and its best rates at
// its largest size and at `taken`; empty when it tells none.
std::vector<FormatOffer> listFormatOffers(IAMStreamConfig* config, cv::Size taken);

// The stream configuration of the filter's first output pin that has one; nullptr when no
// pin has. The caller releases it.
IAMStreamConfig* captureStreamConfig(IBaseFilter* filter);

// "MJPG" for a subtype made from a four-character code, "RGB24" and the like for the RGB
// subtypes; empty for any other.
std::string subtypeName(const GUID& subtype);
