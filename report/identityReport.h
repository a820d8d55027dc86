// Which machine and which camera, as the JSON document holds them.
#pragma once

#include <ctime>
#include <string>

#include "devices/machineIdentity.h"
#include "diagnosis/finding.h"

// The machine, with the time of the run: host name, time in UTC, operating system, kernel,
// architecture, and the model when known.
Facts machineReport(const MachineIdentity& machine, std::time_t at);

// A camera's identity: udev's links, the USB device's ids and place, or DirectShow's path;
// only what is known.
Facts deviceIdentityReport(const DeviceIdentity& identity);

// "2027-01-02T22:40:07Z".
std::string utcTime(std::time_t at);
