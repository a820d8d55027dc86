// Why a Linux machine shows no V4L2 camera, from what its file system tells.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "devices/v4l2Devices.h"
#include "diagnosis/finding.h"

// The value of an environment variable; none when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(const std::string& name);

// Why no node under `root`/dev captures video ("devices.no-video-node",
// "devices.none-captures"), then each sign of the cause that `root` (its sys/, proc/, run/) and
// `environment` show: a USB camera no driver took ("devices.usb-camera-unbound"), a container
// ("devices.container"), WSL ("devices.wsl"), a snap or flatpak ("devices.sandbox"), a virtual
// machine ("devices.virtual-machine"); where none shows, what was looked at
// ("devices.nothing-seen"). Empty when a node captures video, or might: one that cannot be
// asked (`query` has no answer) is taken for a camera.
Findings explainNoCamera(const std::filesystem::path& root, const Environment& environment,
                         const NodeQuery& query = queryNode);
