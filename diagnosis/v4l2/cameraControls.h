// A V4L2 camera's settings, as its driver lists them and OpenCV's V4L2 back end reaches them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "diagnosis/cameraControls.h"

// One request to an open node: 0 or the errno.
using NodeAsk = std::function<int(unsigned long request, void* argument)>;

// The settings the node behind `ask` lists (VIDIOC_QUERY_EXT_CTRL, VIDIOC_QUERYMENU,
// VIDIOC_G_CTRL), each with the property of OpenCV 4's V4L2 back end that reaches it, or else
// the v4l2-ctl command for /dev/video`index`; within a bounded number of questions.
std::vector<CameraControl> listControls(const NodeAsk& ask, int index);

// A setting's name as v4l2-ctl takes it: "Exposure Time, Absolute" becomes
// "exposure_time_absolute".
std::string v4l2CtlName(const std::string& name);
