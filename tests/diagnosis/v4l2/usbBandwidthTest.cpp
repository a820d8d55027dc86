// What streaming USB cameras reserve of their controllers' bandwidth, read from a sysfs tree
// and descriptors built in a temporary directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnosis/v4l2/usbBandwidth.h"
#include "diagnosis/words/sentences.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Nine bytes, matching the length in the first one, which lets a reader step from descriptor to
// descriptor. Interface 0 gets the control subclass and any other the streaming one, the same
// values the sysfs files below carry.
Bytes interface(int number, int alternate) {
    return {9,
            4,
            static_cast<unsigned char>(number),
            static_cast<unsigned char>(alternate),
            1,
            0x0e,
            static_cast<unsigned char>(number == 0 ? 0x01 : 0x02),
            0,
            0};
}

// The packet field goes in low byte first. Its low 11 bits are the packet size and the two bits
// above count extra transactions: 1024 | (2 << 11) is 0x1400, stored as 0x00, 0x14, and means 1024
// bytes three times, 3072 in all.
Bytes endpoint(int attributes, int packetField) {
    return {7,
            5,
            0x83,
            static_cast<unsigned char>(attributes),
            static_cast<unsigned char>(packetField & 0xff),
            static_cast<unsigned char>(packetField >> 8),
            1};
}

// Stands twice in `webcam`; the second one marks where the first configuration ends. It must be
// defined above `webcam`, because objects at this level are initialised in the order of the file.
const Bytes configuration{9, 2, 0, 0, 2, 1, 0, 0x80, 250};

// Appends by iterators because the bytes include zeros, at which a C string would end.
std::string joined(std::initializer_list<Bytes> parts) {
    std::string text;
    for (const Bytes& part : parts) text.append(part.begin(), part.end());
    return text;
}

// A webcam's descriptors: the control interface's interrupt endpoint, then the streaming
// interface's alternate settings, the last one 3 x 1024 bytes; then a second configuration
// whose alternate setting 1 is larger still, which the first one's walk must not reach.
const std::string webcam = joined({
    configuration,
    interface(0, 0),
    endpoint(0x03, 16),
    interface(1, 0),
    interface(1, 1),
    endpoint(0x05, 512),
    interface(1, 2),
    endpoint(0x05, 1024 | (1 << 11)),
    interface(1, 3),
    endpoint(0x05, 1024 | (2 << 11)),
    configuration,
    interface(1, 1),
    endpoint(0x05, 3072),
});

// Setting 1.2 is 1024 bytes twice, 2048. Setting 1.0 exists without an endpoint and gives 0. So
// does 0.0, whose 16-byte endpoint is an interrupt one (0x03) and not isochronous (0x05), so it is
// not counted.
TEST(AlternateSettingBytes, AreItsPacketsTimesTheirTransactions) {
    const struct {
        int interfaceNumber;
        int alternate;
        int bytes;  // -1: the setting is not there
    } cases[] = {{1, 1, 512}, {1, 2, 2048}, {1, 3, 3072}, {1, 0, 0},
                 {0, 0, 0},   {1, 4, -1},   {2, 1, -1}};
    for (const auto& c : cases) {
        // Names the failing row, for example "1.3", which the shared expectations in the loop
        // could not do.
        SCOPED_TRACE(testing::Message() << c.interfaceNumber << "." << c.alternate);
        const std::optional<int> bytes =
            alternateSettingBytes(webcam, c.interfaceNumber, c.alternate);
        // A missing setting must give no value at all, which is different from the 0 of a setting
        // that reserves nothing.
        if (c.bytes < 0) {
            EXPECT_FALSE(bytes);
        } else {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
    // Thirty bytes hold the configuration (9), interface 0 (9), its endpoint (7) and just 5 of the
    // next descriptor's 9, so the walk meets a descriptor that runs past the end.
    EXPECT_FALSE(alternateSettingBytes(webcam.substr(0, 30), 1, 3)) << "cut short";
}

// Each camera gets a controller and bus of its own, laid out as a device directory plus the flat
// links that sysfs offers to it, so code can start from a video node or from the list of USB
// devices.
class BandwidthTree : public TemporaryRoot {
protected:
    // USB camera K on bus K of controller dummy_hcd.K-1, its capture node videoN, its streaming
    // interface at `alternate`.
    void addCamera(int k, int node, int alternate) {
        const std::string bus = std::to_string(k);
        // Controllers count from 0 and buses from 1, hence "bus 3 on dummy_hcd.2" in the sentence.
        const fs::path controller =
            root / ("sys/devices/platform/dummy_hcd." + std::to_string(k - 1));
        const fs::path hub = controller / ("usb" + bus);
        const fs::path device = hub / (bus + "-1");
        const fs::path control = device / (bus + "-1:1.0");
        const fs::path streaming = device / (bus + "-1:1.1");
        // The video node hangs on the control interface, while the alternate setting that tells
        // the bandwidth is kept in its sibling, the streaming interface.
        fs::create_directories(control / "video4linux" / ("video" + std::to_string(node)));
        fs::create_directories(streaming);
        fs::create_directories(root / "sys/bus/platform/drivers/dummy_hcd");
        fs::create_directory_symlink(root / "sys/bus/platform/drivers/dummy_hcd",
                                     controller / "driver");
        std::ofstream(hub / "product") << "Dummy host controller\n";
        // 480 Mbit/s is USB high speed, the rate whose 125 µs microframe the sentence counts in.
        std::ofstream(hub / "speed") << "480\n";
        std::ofstream(device / "busnum") << bus << "\n";
        std::ofstream(device / "product") << "Webcam " << bus << "\n";
        // The raw descriptors of all three cameras are the same, so what differs in the bytes
        // reserved comes from the alternate setting alone.
        std::ofstream(device / "descriptors", std::ios::binary) << webcam;
        std::ofstream(streaming / "bInterfaceClass") << "0e\n";
        std::ofstream(streaming / "bInterfaceSubClass") << "02\n";
        std::ofstream(streaming / "bInterfaceNumber") << "01\n";
        // The blank in front of the number is deliberate: a reader has to skip it to get the
        // setting.
        std::ofstream(streaming / "bAlternateSetting") << " " << alternate << "\n";
        const fs::path devices = root / "sys/bus/usb/devices";
        fs::create_directories(devices);
        // The link targets include the temporary root, so following one stays inside the built
        // tree.
        fs::create_directory_symlink(hub, devices / ("usb" + bus));
        fs::create_directory_symlink(device, devices / (bus + "-1"));
        fs::create_directory_symlink(control, devices / (bus + "-1:1.0"));
        fs::create_directory_symlink(streaming, devices / (bus + "-1:1.1"));
        fs::create_directories(root / "sys/class/video4linux" / ("video" + std::to_string(node)));
        // The way from a node's number to USB: this link leads to the control interface, whose
        // parent directory is the camera. A node without it, like video7 in the last test, is not
        // taken for a USB camera.
        fs::create_directory_symlink(
            control, root / "sys/class/video4linux" / ("video" + std::to_string(node)) / "device");
    }
};

TEST_F(BandwidthTree, ARefusedStreamIsToldWithWhatStreamsAndTheControllers) {
    // The fd directories have to exist first, since create_symlink does not make parent
    // directories.
    makeRoot({"proc/self/fd", "proc/4242/fd", "dev"});
    // Cameras 1 and 3 are in alternate settings 3 and 1 and so reserve bandwidth. Camera 2, the
    // one refused, is in setting 0, reserves nothing and must not be listed as streaming.
    addCamera(1, 0, 3);
    addCamera(2, 2, 0);
    addCamera(3, 4, 1);
    // A descriptor under "self" belongs to the running process, which the sentence calls "this
    // tool" instead of giving a name and number.
    fs::create_symlink("/dev/video0", root / "proc/self/fd/5");
    fs::create_symlink("/dev/video4", root / "proc/4242/fd/7");
    std::ofstream(root / "proc/4242/comm") << "guvcview\n";
    std::vector<fs::path> probed;
    const std::optional<Finding> refused =
        explainBandwidthRefusal(root, 2, [&](const fs::path& node) {
            probed.push_back(node);
            return ENOSPC;
        });
    ASSERT_TRUE(refused);
    // Exactly one start, on the refused node: the cameras that are streaming must not be started
    // to find out what they use.
    EXPECT_EQ(probed, std::vector<fs::path>{root / "dev/video2"});
    // Setting 3 of camera 1 plus setting 1 of camera 3, the 3584 bytes the sentence gives as the
    // sum.
    EXPECT_EQ(refused->facts["reservedBytes"], 3072 + 512);
    EXPECT_EQ(sentenceOf(*refused),
              "/dev/video2 opened, but its stream could not start: the USB host controller had no "
              "bandwidth left for it (VIDIOC_STREAMON: No space left on device); streaming now: "
              "/dev/video0 (Webcam 1, bus 1 on dummy_hcd.0, read by this tool) reserves 3072 "
              "bytes per microframe (its alternate setting 3); /dev/video4 (Webcam 3, bus 3 on "
              "dummy_hcd.2, read by guvcview (process 4242)) reserves 512 bytes per microframe "
              "(its alternate setting 1), 3584 bytes in all, of the 6000 a high-speed controller "
              "gives all periodic transfers in a 125 µs microframe; this camera hangs on bus 2 on "
              "dummy_hcd.1; this machine's USB controllers: dummy_hcd.0 (bus 1), dummy_hcd.1 (bus "
              "2), dummy_hcd.2 (bus 3)");
}

TEST_F(BandwidthTree, NotForAnotherFailureOrANodeThatIsNotUsb) {
    // video7 gets a video class entry but no device link, so nothing connects it to USB.
    makeRoot({"proc/self/fd", "dev", "sys/class/video4linux/video7"});
    addCamera(1, 0, 0);
    int probes = 0;
    // ENOSPC is the answer that means missing bandwidth; EIO must leave the case unexplained even
    // though the camera is a USB one.
    EXPECT_FALSE(explainBandwidthRefusal(root, 0, [&](const fs::path&) {
        ++probes;
        return EIO;
    }));
    EXPECT_EQ(probes, 1);
    // This callback would answer ENOSPC, so the empty result comes from the missing USB device and
    // not from the error. The count staying at 1 shows it was never called.
    EXPECT_FALSE(explainBandwidthRefusal(root, 7, [&](const fs::path&) {
        ++probes;
        return ENOSPC;
    })) << "a node without a USB device";
    EXPECT_EQ(probes, 1) << "only a USB camera is started to ask";
}

}  // namespace
