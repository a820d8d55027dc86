// Why a V4L2 camera could not be opened, found out the way a V4L2 tool would.
#pragma once

#include <linux/videodev2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "diagnosis/openFailure.h"

// Tries on a node what OpenCV's V4L2 back end tries: open it for reading and writing,
// query it, and for a capture node set its current format again. Returns 0 or the errno
// of the first step that failed; fills `caps` once the node has answered the query.
using NodeProbe = std::function<int(const std::filesystem::path& node, v4l2_capability* caps)>;

// The probe on the real node.
int probeNode(const std::filesystem::path& node, v4l2_capability* caps);

// Why /dev/video`index` under `root` could not be opened, with what the user can do about
// it; empty when the node opens and answers as a camera should. Processes that hold the node
// are looked up in `root`/proc, and the node's owner and mode in `root`/dev.
std::string explainOpenFailure(const std::filesystem::path& root, int index,
                               const NodeProbe& probe);
