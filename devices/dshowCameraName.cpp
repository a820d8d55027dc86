// A DirectShow camera named by its device path, which stays the same on the same port.
#include "devices/cameraIdentity.h"
#include "devices/cameraName.h"

CameraName resolveCameraNameUnder(const std::filesystem::path&, const std::string& name) {
    return resolveCameraName(name);
}

CameraName resolveCameraName(const std::string& name) {
    CameraName resolved;
    resolved.index = findCamera(name);
    resolved.node = name;
    if (!resolved.index) resolved.why = "no DirectShow camera has the device path '" + name + "'";
    return resolved;
}
