// Virtual cameras of v4l2loopback (OBS's on Linux, and the like): one that no program feeds,
// and a feed that stopped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "devices/v4l2Devices.h"
#include "diagnosis/finding.h"

// The label of /dev/video`index` under `root` when it is such a virtual camera; none for any
// other node.
std::optional<std::string> virtualCameraLabel(const std::filesystem::path& root, int index,
                                              const NodeQuery& query);

// "open.virtual-camera-unfed" when the node is a virtual camera that no program feeds; none
// otherwise.
std::optional<Finding> explainUnfedCamera(const std::filesystem::path& root, int index,
                                          const NodeQuery& query);

// "trial.feed-stopped" when the node is a virtual camera, whose frames stopped after
// `frames`: the program feeding it stopped; none for any other node.
std::optional<Finding> explainStoppedFeed(const std::filesystem::path& root, int index, int frames,
                                          const NodeQuery& query);
