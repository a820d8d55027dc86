// Why OpenCV went past a camera back end on Linux: GStreamer reads cameras with its element
// v4l2src, which lies in a package of its own.
#include <gst/gst.h>

#include "diagnosis/defaultBackend.h"

namespace {

// Whether GStreamer here has the element `name`; false when GStreamer cannot start.
bool hasElement(const char* name) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    GstElementFactory* factory = gst_element_factory_find(name);
    if (factory == nullptr) return false;
    gst_object_unref(factory);
    return true;
}

}  // namespace

Finding passedOver(const std::string& backend, bool builtIn, const std::string& chosen,
                   int deviceIndex) {
    Finding finding{"default.passed-over"};
    finding.facts["backend"] = backend;
    finding.facts["builtIn"] = builtIn;
    finding.facts["chosen"] = chosen;
    finding.facts["device"] = deviceIndex;
    if (builtIn && backend == "GSTREAMER" && !hasElement("v4l2src")) {
        finding.facts["missing"] = "v4l2src";
        finding.facts["package"] = "gstreamer1.0-plugins-good";
    }
    return finding;
}
