// A camera named by a path: udev's links and /dev/videoN followed in a tree of the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devices/cameraName.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

class CameraNames : public TemporaryRoot {};

TEST_F(CameraNames, LeadToTheirNumberOrSayWhyTheyAreNoCamera) {
    makeRoot({"dev/v4l/by-id", "dev/v4l/by-path", "dev/cams"});
    // video100 is created as a node, so its refusal below comes from its number and not from a
    // missing file. video9 is left out, so that the link to it dangles.
    for (const char* node : {"dev/video2", "dev/video10", "dev/media0", "dev/video100"})
        std::ofstream{root / node};
    // The targets are relative and stay inside the tree: from dev/v4l/by-id, ../../video2 is
    // dev/video2 under root. An absolute /dev/video2 would name the machine's own device to the
    // file system.
    fs::create_symlink("../../video2", root / "dev/v4l/by-id/usb-Logitech_C270_1A2B-video-index0");
    fs::create_symlink("../../video10",
                       root / "dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0");
    fs::create_symlink("../../video9", root / "dev/v4l/by-id/usb-gone-video-index0");
    fs::create_symlink("../../media0", root / "dev/v4l/by-id/usb-Logitech_C270_1A2B-media");
    fs::create_symlink("../v4l/by-id/usb-Logitech_C270_1A2B-video-index0", root / "dev/cams/front");
    // In each row index is empty exactly where why is not. The paths in name, node and why are
    // written as on a running system, without the root they are looked up under.
    const struct {
        const char* name;
        std::optional<int> index;
        std::string node;
        std::string why;
    } cases[] = {
        {"/dev/v4l/by-id/usb-Logitech_C270_1A2B-video-index0", 2, "/dev/video2", ""},
        {"/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0", 10, "/dev/video10", ""},
        {"/dev/cams/front", 2, "/dev/video2", ""},  // a link to a link
        {"/dev/video2", 2, "/dev/video2", ""},
        {"/dev/v4l/by-id/usb-gone-video-index0", std::nullopt, "",
         "'/dev/v4l/by-id/usb-gone-video-index0' is a link to '../../video9', which does not "
         "exist"},
        {"/dev/v4l/by-id/usb-Logitech_C270_1A2B-media", std::nullopt, "/dev/media0",
         "'/dev/v4l/by-id/usb-Logitech_C270_1A2B-media' leads to /dev/media0, which is no camera "
         "node /dev/videoN"},
        {"/dev/video100", std::nullopt, "/dev/video100",
         "'/dev/video100' leads to /dev/video100, which is no camera node /dev/videoN"},
        {"/dev/v4l/by-id/usb-none", std::nullopt, "", "'/dev/v4l/by-id/usb-none' does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraName resolved = resolveCameraNameUnder(root, c.name);
        EXPECT_EQ(resolved.index, c.index);
        EXPECT_EQ(resolved.why, c.why);
        // An empty node in the table means that the field is not compared: the dangling link and
        // the missing name state no expectation for it.
        if (!c.node.empty()) {
            EXPECT_EQ(resolved.node, c.node);
        }
    }
}

}  // namespace
