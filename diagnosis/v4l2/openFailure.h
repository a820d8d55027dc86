// Why a V4L2 camera could not be opened, found out the way a V4L2 tool would.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <optional>

#include "diagnosis/finding.h"
#include "diagnosis/v4l2/nodeProbe.h"

// Why /dev/video`index` under `root` could not be opened ("open.gone", "open.no-permission",
// "open.in-use", "open.not-capture-node", "open.not-v4l2", "open.failed"); none when the node
// opens and answers as a camera should. Processes that hold the node are looked up in
// `root`/proc, and the node's owner and mode in `root`/dev.
std::optional<Finding> explainOpenFailure(const std::filesystem::path& root, int index,
                                          const NodeProbe& probe);

// "trial.unplugged" when /dev/video`index` under `root` went away after the trial read
// `frames` frames from it: the camera was unplugged or its link reset; none otherwise.
std::optional<Finding> explainUnplugged(const std::filesystem::path& root, int index, int frames,
                                        const NodeProbe& probe);

// The name of every process under `root`/proc, this one aside, that holds /dev/video`index`
// open (or held it as it went away), by process id.
std::map<long, std::string> processesHolding(const std::filesystem::path& root, int index);
