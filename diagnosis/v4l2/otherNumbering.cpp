// On Linux, OpenCV's back ends number cameras alike: by their V4L2 nodes.
#include "diagnosis/otherNumbering.h"

Findings otherNumberings(const DeviceList&) { return {}; }
