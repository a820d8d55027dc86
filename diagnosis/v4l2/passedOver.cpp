// What a back end OpenCV went past lacks on Linux: GStreamer reads cameras with its element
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

std::optional<MissingPiece> whatBackendLacks(const std::string& backend) {
    if (backend == "GSTREAMER" && !hasElement("v4l2src")) {
        return MissingPiece{"v4l2src", "gstreamer1.0-plugins-good"};
    }
    return std::nullopt;
}
