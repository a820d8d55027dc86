// --controls: a camera's settings as a table a person reads.
#pragma once

#include <functional>
#include <iosfwd>

#include "capture/settings/controlProof.h"

// Reads and proves the settings of one camera, telling what it finds.
using SettingsReader = std::function<CameraSettings(int deviceIndex, const Tell& tell)>;

// The settings of camera `deviceIndex` as a table: each with the OpenCV property that reaches
// it (or the command that does), its values, its default, its value now and what its proof
// showed; below a setting, what it needs first and its unit.
void writeSettingsTable(std::ostream& out, int deviceIndex, const CameraSettings& settings);
