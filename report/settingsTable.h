// A camera's settings as rows a person reads, and as the report's "controls".
#pragma once

#include <string>
#include <vector>

#include "capture/settings/controlProof.h"
#include "diagnosis/finding.h"

// The settings as rows of text, a header first: each with the OpenCV property that reaches it
// (or the command that does), its values, its default, its value now and what its proof
// showed; and for each setting below the header, the notes a row leaves out: its menu's
// entries, its unit, what it needs first.
struct SettingsTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> notes;
};
SettingsTable settingsTable(const CameraSettings& settings);

// The settings and their proofs, for the report's "controls".
Facts settingsReport(int deviceIndex, const CameraSettings& settings);
