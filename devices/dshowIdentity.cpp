// A DirectShow camera found again by its device path, which stays the same on the same port.
#include <algorithm>

#include "devices/cameraIdentity.h"
#include "devices/dshowDevices.h"

std::string cameraIdentity(int deviceIndex) {
    const std::vector<std::string> paths = videoInputDevicePaths();
    if (deviceIndex < 0 || static_cast<std::size_t>(deviceIndex) >= paths.size()) return {};
    return paths[static_cast<std::size_t>(deviceIndex)];
}

std::optional<int> findCamera(const std::string& identity) {
    if (identity.empty()) return std::nullopt;
    const std::vector<std::string> paths = videoInputDevicePaths();
    const auto found = std::find(paths.begin(), paths.end(), identity);
    if (found == paths.end()) return std::nullopt;
    return static_cast<int>(found - paths.begin());
}

// Windows has no such links: a program finds a camera again by its device path.
std::vector<std::string> persistentCameraPathsUnder(const std::filesystem::path&, int) {
    return {};
}

std::vector<std::string> persistentCameraPaths(int) { return {}; }

std::vector<std::pair<std::string, std::string>> cameraDetails(int deviceIndex) {
    const std::string path = cameraIdentity(deviceIndex);
    if (path.empty()) return {};
    return {{"device path", path}};
}
