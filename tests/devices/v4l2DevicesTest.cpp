// Device discovery on Linux, against device trees built in a temporary directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/v4l2Devices.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// A root with its own dev/ and sys/class/video4linux/.
class DeviceTree : public TemporaryRoot {
protected:
    void SetUp() override { makeRoot({"dev", "sys/class/video4linux"}); }

    // A node /dev/videoN; with a name, also its sysfs name attribute as the kernel writes it.
    void addNode(int n) const { std::ofstream(root / "dev" / ("video" + std::to_string(n))); }
    void addNode(int n, const std::string& name) const {
        addNode(n);
        addName("video" + std::to_string(n), name);
    }
    // Writes the sysfs side alone, so a test can have a name without a node. The line end added
    // here is the one the reader has to remove.
    void addName(const std::string& node, const std::string& name) const {
        const fs::path dir = root / "sys/class/video4linux" / node;
        fs::create_directories(dir);
        std::ofstream(dir / "name") << name << '\n';
    }

    // The nodes are ordinary files that answer no V4L2 query, so the names expected from this call
    // carry no mark such as "(a depth camera)"; the tests of the marks pass their own query
    // instead.
    DeviceList collect() const {
        DeviceList names;
        collectDeviceNames(root, &names);
        return names;
    }
};

// The nodes are made in the order 2, 0, 1, since the order in which a directory is read must not
// matter.
TEST_F(DeviceTree, ThreeDevicesInNodeOrder) {
    addNode(2, "Virtual Camera");
    addNode(0, "Integrated Camera");
    addNode(1, "USB Camera");
    EXPECT_EQ(collect(), (DeviceList{"Integrated Camera", "USB Camera", "Virtual Camera"}));
}

TEST_F(DeviceTree, EmptyTreeGivesNoDevices) {
    addName("video0", "name without a node");
    EXPECT_TRUE(collect().empty());
}

TEST_F(DeviceTree, MissingDevDirectoryGivesNoDevices) {
    fs::remove_all(root / "dev");
    EXPECT_TRUE(collect().empty());
}

// A name's position is the N of its /dev/videoN, so a gap is filled and not closed up. Nodes 0 and
// 3 give four entries, and the sysfs name "Gone" is not used since video1 has no node.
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
    fs::create_directories(root / "sys/class/video4linux/video2/name");  // reading it fails
    addNode(3, "Fourth");
    EXPECT_EQ(collect(), (DeviceList{"First", "Device 1", "Device 2", "Fourth"}));
}

// An empty name is a name and gets no "Device 0". Equal names are not merged, since that would
// shift the positions after them. Node 4's file ends in two line ends, its own and the one from
// addName; just the last is removed.
TEST_F(DeviceTree, NamesStayAsTheKernelGivesThem) {
    addNode(0, "");
    addNode(1, "Same Camera");
    addNode(2, "Same Camera");
    addNode(3, "Caméra ✓");
    addNode(4, "two line ends\n");
    EXPECT_EQ(collect(),
              (DeviceList{"", "Same Camera", "Same Camera", "Caméra ✓", "two line ends\n"}));
}

TEST_F(DeviceTree, OnlyNodesThatOpenCVCanOpenByIndexCount) {
    addNode(0, "First");
    addNode(100, "Beyond the index range");
    // Near misses in dev: a leading zero, no digits, a letter, a sign and other kinds of device.
    // Node 100 even has a sysfs name; counting it would stretch the list to 101 entries.
    for (const char* other : {"video01", "video", "videox", "vbi2", "media5", "video-9"}) {
        std::ofstream(root / "dev" / other);
    }
    EXPECT_EQ(collect(), DeviceList{"First"});
}

TEST_F(DeviceTree, HighestReachableNodeIs99) {
    addNode(99, "Last");
    const DeviceList names = collect();
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[0], "Device 0");
    EXPECT_EQ(names[98], "Device 98");
    EXPECT_EQ(names[99], "Last");
}

TEST(CapturesVideo, ReadsTheNodesOwnCapabilitiesWhenGiven) {
    struct Case {
        __u32 capabilities;
        __u32 deviceCaps;
        bool captures;
    };
    // With V4L2_CAP_DEVICE_CAPS set, device_caps decides; without it capabilities decides, as in
    // the first three rows. Single-plane and multi-plane capture both count.
    const Case cases[] = {
        {V4L2_CAP_VIDEO_CAPTURE, 0, true},
        {V4L2_CAP_VIDEO_CAPTURE_MPLANE, 0, true},
        {V4L2_CAP_VIDEO_OUTPUT, 0, false},
        // A driver with several nodes: the device as a whole captures, this node does not.
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
         V4L2_CAP_META_CAPTURE, false},
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE,
         V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, true},
        {V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE_MPLANE, V4L2_CAP_VIDEO_CAPTURE_MPLANE, true},
    };
    for (const Case& c : cases) {
        v4l2_capability caps{};
        caps.capabilities = c.capabilities;
        caps.device_caps = c.deviceCaps;
        EXPECT_EQ(capturesVideo(caps), c.captures)
            << std::hex << "capabilities " << c.capabilities << ", device_caps " << c.deviceCaps;
    }
}

// Runs on the real root, so no fixed names can be expected; the result is compared with a direct
// call. The devices must stay the same meanwhile: a camera plugged in between the calls would fail
// the test.
TEST(ListVideoDevices, ReturnsWhatTheWorkerFoundOnThisMachine) {
    DeviceList direct;
    collectDeviceNames("/", &direct);
    EXPECT_EQ(listVideoDevices(), direct);
    EXPECT_EQ(listVideoDevices(), direct);  // each call discovers afresh
}

}  // namespace

namespace {

// A node's answer to the listing's questions, as a driver gives it.
NodeAnswer answer(const char* driver, const char* bus, __u32 deviceCaps, bool hasCaptureFormat) {
    NodeAnswer node;
    // strncpy adds no closing zero when the text fills the field. The driver field has 16 bytes
    // and bus_info 32, and the strings used here are shorter, so both end in zeros.
    std::strncpy(reinterpret_cast<char*>(node.caps.driver), driver, sizeof node.caps.driver);
    std::strncpy(reinterpret_cast<char*>(node.caps.bus_info), bus, sizeof node.caps.bus_info);
    // The flag is added so that device_caps is the field to go by, as for a driver that describes
    // each node on its own.
    node.caps.capabilities = deviceCaps | V4L2_CAP_DEVICE_CAPS;
    node.caps.device_caps = deviceCaps;
    node.hasCaptureFormat = hasCaptureFormat;
    return node;
}

// The three values differ in their two lowest bits: V4L2_CAP_VIDEO_CAPTURE is 1 and
// V4L2_CAP_VIDEO_OUTPUT is 2, so the value ending in 3 offers both.
const __u32 outputOnly = 0x05200002;        // v4l2loopback, exclusive_caps=1, nothing feeds it
const __u32 captureAndOutput = 0x05200003;  // exclusive_caps=0
const __u32 captureOnly = 0x05200001;       // exclusive_caps=1, fed

// The capture bit alone does not tell a fed camera: video1 has it but no capture format and is
// marked, while video3 has both and is not. The vivid output node lacks a format too, but it is no
// loopback device and is listed as not a video capture device.
TEST_F(DeviceTree, AVirtualCameraThatNothingFeedsIsMarkedSoAndKeepsItsNumber) {
    const char* const loopback = "v4l2 loopback";
    const std::map<std::string, NodeAnswer> answers = {
        {"video0", answer(loopback, "platform:v4l2loopback-000", outputOnly, false)},
        {"video1", answer(loopback, "platform:v4l2loopback-001", captureAndOutput, false)},
        {"video2", answer(loopback, "platform:v4l2loopback-002", captureOnly, true)},
        {"video3", answer(loopback, "platform:v4l2loopback-003", captureAndOutput, true)},
        {"video4", answer("vivid", "platform:vivid-000", V4L2_CAP_VIDEO_OUTPUT, false)},
        {"video5", answer("uvcvideo", "usb-0000:00:14.0-1", V4L2_CAP_VIDEO_CAPTURE, true)},
    };
    const char* const labels[] = {
        "OBS Virtual Camera", "Dummy video device (0x0001)", "Fed", "Fed too", "vivid-000-vid-out",
        "Integrated Camera"};
    for (int n = 0; n < 6; ++n) addNode(n, labels[n]);
    DeviceList names;
    // Looked up by file name, because node is a path under the temporary root. at() throws for a
    // node missing from the table, so a question about an unexpected node does not pass unnoticed.
    collectDeviceNames(root, &names, [&](const fs::path& node) -> std::optional<NodeAnswer> {
        return answers.at(node.filename().string());
    });
    EXPECT_EQ(names, (DeviceList{"OBS Virtual Camera (a virtual camera that nothing feeds yet)",
                                 "Dummy video device (0x0001) (a virtual camera that nothing "
                                 "feeds yet)",
                                 "Fed", "Fed too", "vivid-000-vid-out (not a video capture device)",
                                 "Integrated Camera"}));
}

// A camera is named by what it offers: one that offers a greyscale format beside its colour
// ones stays a colour camera; the numbers and the other names stay as they are.
TEST_F(DeviceTree, ACameraThatIsNotAColourOneIsMarkedByItsKind) {
    const struct {
        const char* label;
        std::vector<std::string> formats;
        const char* listed;
    } cameras[] = {
        {"Integrated Camera", {"YUYV", "MJPG", "GREY"}, "Integrated Camera"},
        {"IR Camera", {"GREY"}, "IR Camera (an infrared camera)"},
        {"Lepton", {"Y16", "GREY"}, "Lepton (a thermal camera: 16-bit)"},
        {"Thermal BE", {"Y16-BE"}, "Thermal BE (a thermal camera: 16-bit)"},
        {"Depth", {"Z16"}, "Depth (a depth camera)"},
        {"Tells nothing", {}, "Tells nothing"},
    };
    std::map<std::string, NodeAnswer> answers;
    for (int n = 0; n < 6; ++n) {
        addNode(n, cameras[n].label);
        // Driver, bus and capabilities are the same for the six cameras, so they cannot explain a
        // difference in the marks; the formats have to.
        NodeAnswer node = answer("uvcvideo", "usb-0000:00:14.0-1", V4L2_CAP_VIDEO_CAPTURE, true);
        node.formats = cameras[n].formats;
        answers["video" + std::to_string(n)] = node;
    }
    const NodeQuery query = [&](const fs::path& node) -> std::optional<NodeAnswer> {
        return answers.at(node.filename().string());
    };
    DeviceList names;
    collectDeviceNames(root, &names, query);
    ASSERT_EQ(names.size(), 6u);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(names[n], cameras[n].listed);
    EXPECT_EQ(nodeCameraKind(root, 2, query), CameraKind::Thermal);
    EXPECT_EQ(nodeCameraKind(root, 0, query), CameraKind::Colour);
}

TEST(V4l2Fourcc, ABigEndianFormatIsNamedAsV4l2CtlNamesIt) {
    EXPECT_EQ(v4l2FourccText(V4L2_PIX_FMT_Y16), "Y16");
    // V4L2 marks a big-endian format by setting bit 31 of the code, so the last byte of "Y16 "
    // turns from 0x20 into 0xA0. It has to be read as a flag, and the padding blank dropped, to
    // give "Y16-BE".
    EXPECT_EQ(v4l2FourccText(V4L2_PIX_FMT_Y16_BE), "Y16-BE");
    EXPECT_EQ(v4l2FourccText(V4L2_PIX_FMT_Z16), "Z16");
}

}  // namespace
