// Capture nodes of a camera pipeline that the media controller sets up (MIPI cameras behind
// an image processing unit, single-board computers): why OpenCV's V4L2 back end gets nothing.
#pragma once

#include <linux/media.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "diagnosis/finding.h"
#include "diagnosis/v4l2/nodeProbe.h"

// Asks a media device node who it is; false when it cannot be asked.
using MediaProbe = std::function<bool(const std::filesystem::path& node, media_device_info* info)>;

// Starts a capture node streaming as OpenCV's back end does (buffers requested and queued,
// then VIDIOC_STREAMON) and stops it again: 0, or the errno of the first step that failed.
using StreamProbe = std::function<int(const std::filesystem::path& node)>;

bool probeMediaDevice(const std::filesystem::path& node, media_device_info* info);
int probeStreaming(const std::filesystem::path& node);

// For a capture node whose input the media controller chooses (V4L2_CAP_IO_MC): the node,
// its media device, and whether starting it fails because the pipeline's formats do not
// match ("open.media-controller"). None for any other node. Media devices are looked up as
// `root`/dev/mediaN.
std::optional<Finding> explainMediaPipeline(const std::filesystem::path& root, int index,
                                            const NodeProbe& probeNode,
                                            const MediaProbe& probeMedia,
                                            const StreamProbe& probeStream);
