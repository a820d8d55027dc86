// --controls: a camera's settings as a table a person reads, and as part of the JSON report.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "capture/controlProof.h"

// Reads and proves the settings of one camera, telling what it finds.
using SettingsReader = std::function<CameraSettings(int deviceIndex, const Tell& tell)>;

// The settings as rows of text, a header first: each with the OpenCV property that reaches it
// (or the command that does), its values, its default, its value now and what its proof
// showed; and for each setting below the header, the notes a row leaves out: its menu's
// entries, its unit, what it needs first.
struct SettingsTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<std::string>> notes;
};
SettingsTable settingsTable(const CameraSettings& settings);

// The settings of camera `deviceIndex` as a table: each with the OpenCV property that reaches
// it (or the command that does), its values, its default, its value now and what its proof
// showed; below a setting, what it needs first and its unit.
void writeSettingsTable(std::ostream& out, int deviceIndex, const CameraSettings& settings);

// The settings and their proofs, for the report's "controls".
Facts settingsReport(int deviceIndex, const CameraSettings& settings);
