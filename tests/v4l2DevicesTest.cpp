// Device discovery on Linux, against device trees built in a temporary directory.
#include "devices/v4l2Devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// A root with its own dev/ and sys/class/video4linux/.
class DeviceTree : public TemporaryRoot {
protected:
    // If makeRoot fails its assertion, the test body is skipped, and TearDown finds an empty root
    // and removes nothing.
    void SetUp() override { makeRoot({"dev", "sys/class/video4linux"}); }

    // A node /dev/videoN; with a name, also its sysfs name attribute as the kernel writes it.
    void addNode(int n) const { std::ofstream(root / "dev" / ("video" + std::to_string(n))); }
    void addNode(int n, const std::string& name) const {
        addNode(n);
        addName("video" + std::to_string(n), name);
    }
    // Writes the sysfs side alone, so a test can have a name without a node in dev/.
    void addName(const std::string& node, const std::string& name) const {
        const fs::path dir = root / "sys/class/video4linux" / node;
        fs::create_directories(dir);
        std::ofstream(dir / "name") << name << '\n';
    }

    // Starts from an empty list each time, so a test sees only what its own tree yields.
    DeviceList collect() const {
        DeviceList names;
        collectDeviceNames(root, &names);
        return names;
    }
};

// The nodes are made in the order 2, 0, 1, so the expected list follows their numbers and not
// their creation.
TEST_F(DeviceTree, ThreeDevicesInNodeOrder) {
    addNode(2, "Virtual Camera");
    addNode(0, "Integrated Camera");
    addNode(1, "USB Camera");
    EXPECT_EQ(collect(), (DeviceList{"Integrated Camera", "USB Camera", "Virtual Camera"}));
}

// Nodes in dev/ decide what counts; a sysfs name alone adds nothing.
TEST_F(DeviceTree, EmptyTreeGivesNoDevices) {
    addName("video0", "name without a node");
    EXPECT_TRUE(collect().empty());
}

TEST_F(DeviceTree, MissingDevDirectoryGivesNoDevices) {
    fs::remove_all(root / "dev");
    EXPECT_TRUE(collect().empty());
}

// A name's position in the list is the index its device is opened by. Node 3 must therefore stay
// at position 3, with "Device 1" and "Device 2" filling the gap; closing it up would point
// "Fourth" at the wrong device.
TEST_F(DeviceTree, GapKeepsLaterPositions) {
    addNode(0, "First");
    addName("video1", "Gone");  // the kernel knows it, but there is no node to open
    addNode(3, "Fourth");
    EXPECT_EQ(collect(), (DeviceList{"First", "Device 1", "Device 2", "Fourth"}));
}

TEST_F(DeviceTree, UnreadableNameTakesTheFallbackAtItsPosition) {
    addNode(0, "First");
    addNode(1);  // no name attribute at all
    addNode(2);
    // A directory in place of the attribute can't be read as a file even by root, whom permission
    // bits would not stop.
    fs::create_directories(root / "sys/class/video4linux/video2/name");  // reading it fails
    addNode(3, "Fourth");
    EXPECT_EQ(collect(), (DeviceList{"First", "Device 1", "Device 2", "Fourth"}));
}

// Only the one line end that addName appends is taken off: "two line ends\n" is stored with two
// and keeps one. An empty name that can be read stays empty and gets no fallback, and equal names
// are not merged.
TEST_F(DeviceTree, NamesStayAsTheKernelGivesThem) {
    addNode(0, "");
    addNode(1, "Same Camera");
    addNode(2, "Same Camera");
    addNode(3, "Caméra ✓");
    addNode(4, "two line ends\n");
    EXPECT_EQ(collect(), (DeviceList{"", "Same Camera", "Same Camera", "Caméra ✓",
                                     "two line ends\n"}));
}

// One entry is expected, so node 100 must not stretch the list with fallbacks up to its position.
// The other names have a leading zero, no number, a sign or a different prefix.
TEST_F(DeviceTree, OnlyNodesThatOpenCVCanOpenByIndexCount) {
    addNode(0, "First");
    addNode(100, "Beyond the index range");
    for (const char* other : {"video01", "video", "videox", "vbi2", "media5", "video-9"}) {
        std::ofstream(root / "dev" / other);
    }
    EXPECT_EQ(collect(), DeviceList{"First"});
}

TEST_F(DeviceTree, HighestReachableNodeIs99) {
    addNode(99, "Last");
    const DeviceList names = collect();
    // Fatal on purpose: with a shorter list the indexing below would run past its end.
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[0], "Device 0");
    EXPECT_EQ(names[98], "Device 98");
    EXPECT_EQ(names[99], "Last");
}

// V4L2_CAP_DEVICE_CAPS in capabilities says that device_caps is filled in, and then device_caps
// alone decides. Without that bit capabilities decides, as in the first three cases, where
// device_caps is 0. Single-planar and multi-planar capture both count.
TEST(CapturesVideo, ReadsTheNodesOwnCapabilitiesWhenGiven) {
    struct Case {
        __u32 capabilities;
        __u32 deviceCaps;
        bool captures;
    };
    const Case cases[] = {
        {V4L2_CAP_VIDEO_CAPTURE, 0, true},
        {V4L2_CAP_VIDEO_CAPTURE_MPLANE, 0, true},
        {V4L2_CAP_VIDEO_OUTPUT, 0, false},
        // A driver with several nodes: the device as a whole captures, this node does not.
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
         V4L2_CAP_META_CAPTURE, false},
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
         V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, true},
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE_MPLANE, V4L2_CAP_VIDEO_CAPTURE_MPLANE,
         true},
    };
    for (const Case& c : cases) {
        // Zeroed first, so the fields a case doesn't set hold no stray values.
        v4l2_capability caps{};
        caps.capabilities = c.capabilities;
        caps.device_caps = c.deviceCaps;
        EXPECT_EQ(capturesVideo(caps), c.captures)
            << std::hex << "capabilities " << c.capabilities << ", device_caps " << c.deviceCaps;
    }
}

// The expected list comes from the real root, so the test holds on a machine with any cameras or
// none, as long as no device comes or goes between the calls.
TEST(ListVideoDevices, ReturnsWhatTheWorkerFoundOnThisMachine) {
    DeviceList direct;
    collectDeviceNames("/", &direct);
    EXPECT_EQ(listVideoDevices(), direct);
    EXPECT_EQ(listVideoDevices(), direct);  // each call discovers afresh
}

}  // namespace
