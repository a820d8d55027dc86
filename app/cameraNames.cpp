// Resolves the cameras named by a path before any camera is opened.
#include "app/cameraNames.h"

#include <algorithm>

// Goes through the cameras in the order given and swaps each -1 for the number its path leads to,
// so later steps work with numbers alone. The first name that fails ends the walk with fresh
// bad-usage arguments that keep just the json flag.
Arguments resolveCameraNames(Arguments arguments, const CameraResolver& resolve, Findings* named) {
    if (arguments.command != Command::Trial && arguments.command != Command::Controls)
        return arguments;
    for (std::size_t k = 0; k < arguments.devices.size(); ++k) {
        if (arguments.devices[k] >= 0) continue;
        const std::string& name = arguments.deviceTexts[k];
        const CameraName camera = resolve(name);
        Arguments bad;
        bad.command = Command::BadUsage;
        bad.json = arguments.json;
        if (!camera.index) {
            bad.error = camera.why;
            return bad;
        }
        // Both sides of place k are searched: with "PATH,2" and PATH leading to 2, the match lies
        // after k; with two paths to one camera, the second finds the first's number before it.
        const auto before = arguments.devices.begin() + static_cast<std::ptrdiff_t>(k);
        if (std::find(arguments.devices.begin(), before, *camera.index) != before ||
            std::find(before + 1, arguments.devices.end(), *camera.index) !=
                arguments.devices.end()) {
            bad.error =
                "camera " + std::to_string(*camera.index) + " is given twice, once as " + name;
            return bad;
        }
        arguments.devices[k] = *camera.index;
        Finding told{"devices.named"};
        told.facts["name"] = name;
        told.facts["device"] = *camera.index;
        told.facts["node"] = camera.node;
        named->push_back(told);
    }
    // `device` repeats the first entry and would otherwise still be -1 for a path.
    if (!arguments.devices.empty()) arguments.device = arguments.devices.front();
    return arguments;
}
