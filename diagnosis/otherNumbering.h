// How another back end a program may read through numbers the cameras the list shows.
#pragma once

#include <string>
#include <vector>

#include "devices/DeviceList.h"
#include "diagnosis/finding.h"

// A camera as a back end lists it: its name and its device path (empty when it has none).
struct ListedCamera {
    std::string name;
    std::string path;
};

// How Media Foundation (OpenCV's CAP_MSMF) numbers the cameras DirectShow lists, matched by
// device path without regard to case: "msmf.none" when it lists none while DirectShow lists
// some (`asked` false: it could not be asked); otherwise "msmf.other-number" for each
// DirectShow camera it numbers otherwise, "msmf.dshow-only" for each it does not list, and
// "msmf.mf-only" for each only it lists. None where both agree.
Findings compareNumberings(const std::vector<ListedCamera>& directShow,
                           const std::vector<ListedCamera>& mediaFoundation, bool asked = true);

// The platform's notes on `devices`, as discovery listed them: on Windows, how Media
// Foundation numbers them; on Linux none, where V4L2's nodes are the one numbering.
Findings otherNumberings(const DeviceList& devices);
