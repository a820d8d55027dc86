// A camera named by a path that stays the same whatever number the system gave it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What a name given for a camera is: its number and the node it leads to, or why it is no
// camera.
struct CameraName {
    std::optional<int> index;
    std::string node;  // "/dev/video2" on Linux; the device path itself on Windows
    std::string why;   // with no index: "'...' is a link to '...', which does not exist"
};

// Resolves `name`: on Linux a /dev/v4l/by-id/ or by-path/ link, or any path that leads to a
// /dev/videoN node; on Windows a DirectShow device path.
CameraName resolveCameraName(const std::string& name);

// The same, for a tree under `root` (a test's): an absolute name is read inside it.
CameraName resolveCameraNameUnder(const std::filesystem::path& root, const std::string& name);
