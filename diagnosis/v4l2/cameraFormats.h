// What a V4L2 camera offers, asked of its node the way v4l2-ctl --list-formats-ext asks.
#pragma once

#include <functional>
#include <vector>

#include "diagnosis/cameraFormats.h"

// One request to the node (VIDIOC_QUERYCAP, VIDIOC_ENUM_FMT, VIDIOC_ENUM_FRAMESIZES,
// VIDIOC_ENUM_FRAMEINTERVALS): 0 or the errno.
using NodeRequest = std::function<int(unsigned long request, void* argument)>;

// The node's capture formats, each with its sizes and its best rates at its largest size and
// at `taken`; empty when the node answers none of it.
std::vector<FormatOffer> listFormatOffers(const NodeRequest& ask, cv::Size taken);
