// The links udev keeps for a camera, whatever number it has: found in a tree of the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/cameraIdentity.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// Checks which udev links are found for a camera number in a small device tree built under a
// temporary root. Each test makes the directories, nodes and links first, then asks for the paths
// by number.
class PersistentPaths : public TemporaryRoot {};

TEST_F(PersistentPaths, AreTheLinksThatLeadToTheNodeByIdFirst) {
    makeRoot({"dev/v4l/by-id", "dev/v4l/by-path"});
    // Plain empty files do for nodes, as only the links to them are followed.
    for (const char* node : {"dev/video0", "dev/video2", "dev/video3"}) std::ofstream{root / node};
    // Relative to the link's own directory: two levels up from dev/v4l/by-path is dev.
    fs::create_symlink("../../video2",
                       root / "dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0");
    fs::create_symlink("../../video2",
                       root / "dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0");
    fs::create_symlink("../../video3",
                       root / "dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index1");
    fs::create_symlink("../../video9", root / "dev/v4l/by-id/usb-gone-video-index0");  // dangling
    // The by-id link comes first although it was made second, and the paths are given without the
    // test's root.
    EXPECT_EQ(persistentCameraPathsUnder(root, 2),
              (std::vector<std::string>{
                  "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0",
                  "/dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0"}));
    EXPECT_TRUE(persistentCameraPathsUnder(root, 0).empty());
}

TEST_F(PersistentPaths, AreNoneWhereUdevMakesNoLinks) {
    makeRoot({"dev"});
    std::ofstream{root / "dev/video0"};
    EXPECT_TRUE(persistentCameraPathsUnder(root, 0).empty());
}

}  // namespace
