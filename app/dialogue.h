// The console dialogue: list the devices, take a device number, run the trial, wait for Enter.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "devices/DeviceList.h"
#include "diagnosis/finding.h"

// Runs the whole dialogue on `in` and `out`; `discover` lists the devices and `trial`
// tests the one chosen. Returns the exit status, which is always 0.
int runDialogue(std::istream& in, std::ostream& out, const std::function<DeviceList()>& discover,
                const std::function<void(int)>& trial);

// The typed number: optional blanks, an optional sign, decimal digits, anything after.
// Empty when there are no digits or the value does not fit in 32 bits.
std::optional<int> parseDeviceNumber(const std::string& line);

// The devices `discover` finds; none when it fails, which is told on `err` and kept in
// `findings` when given.
DeviceList discoverDevices(const std::function<DeviceList()>& discover, std::ostream& err,
                           Findings* findings = nullptr);

// One line a device, as the listing has them: "0 - Integrated Camera".
void writeDeviceLines(std::ostream& out, const DeviceList& devices);
