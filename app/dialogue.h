// The console dialogue: list the devices, take a device number, run the trial, wait for Enter.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "devices/DeviceList.h"
#include "diagnosis/finding.h"

// Why the devices listed hold no camera; empty when one is a camera.
using WhyNoCamera = std::function<Findings(const DeviceList&)>;

// What else the user should know of the devices listed: how another back end numbers them.
using ListingNotes = std::function<Findings(const DeviceList&)>;

// Runs the whole dialogue on `in` and `out`; `discover` lists the devices and `trial`
// tests the one chosen; `whyNone`, when given, says on standard error why no camera is there,
// and `notes` what else there is to know of the list.
// Returns the exit status, which is always 0.
int runDialogue(std::istream& in, std::ostream& out, const std::function<DeviceList()>& discover,
                const std::function<void(int)>& trial, const WhyNoCamera& whyNone = {},
                const ListingNotes& notes = {});

// The typed number: optional blanks, an optional sign, decimal digits, anything after.
// Empty when there are no digits or the value does not fit in 32 bits.
std::optional<int> parseDeviceNumber(const std::string& line);

// The devices `discover` finds; none when it fails, which is told on `err` and kept in
// `findings` when given. When the list holds no camera, what `whyNone` finds of the cause is
// told and kept the same way, and so is what `notes` finds.
DeviceList discoverDevices(const std::function<DeviceList()>& discover, std::ostream& err,
                           Findings* findings = nullptr, const WhyNoCamera& whyNone = {},
                           const ListingNotes& notes = {});

// One line a device, as the listing has them: "0 - Integrated Camera".
void writeDeviceLines(std::ostream& out, const DeviceList& devices);

// The listing's line of device `index`.
void writeDeviceLine(std::ostream& out, const DeviceList& devices, int index);
