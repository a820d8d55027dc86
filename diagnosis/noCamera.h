// Why discovery found no camera, asked of the platform.
#pragma once

#include "devices/DeviceList.h"
#include "diagnosis/finding.h"

// Why `devices`, as discovery listed them, hold no camera, with what the user can do: the
// first finding says that none was found and how that was seen, the others what the system
// shows of the cause. Empty when one of the devices is a camera.
Findings whyNoCamera(const DeviceList& devices);
