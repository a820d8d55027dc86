// Asks a V4L2 node what OpenCV's V4L2 back end asks it when it opens a camera.
#pragma once

#include <linux/videodev2.h>

#include <filesystem>
#include <functional>

// Tries on a node what OpenCV's V4L2 back end tries: open it for reading and writing,
// query it, and for a capture node set its current format again. Returns 0 or the errno
// of the first step that failed; fills `caps` once the node has answered the query.
using NodeProbe = std::function<int(const std::filesystem::path& node, v4l2_capability* caps)>;

// The probe on the real node.
int probeNode(const std::filesystem::path& node, v4l2_capability* caps);

// /dev/video`index` under `root`.
std::filesystem::path nodePath(const std::filesystem::path& root, int index);
