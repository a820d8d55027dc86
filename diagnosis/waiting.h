// The line said before a step that may keep the user waiting.
#pragma once

#include <string>

#include "diagnosis/finding.h"

// "waiting": what step is tried on camera `deviceIndex` ("default-backend", "better-modes",
// "mode-search", "libcamera", "directshow-probe"), and how long it takes at most; `modes`
// counts the modes a mode step reads.
inline Finding waitingFor(const std::string& step, int deviceIndex, double seconds, int modes = 0) {
    Finding finding{"waiting"};
    finding.facts["step"] = step;
    finding.facts["device"] = deviceIndex;
    finding.facts["seconds"] = seconds;
    if (modes > 0) finding.facts["modes"] = modes;
    return finding;
}
