// Which machine and which camera: os-release, the firmware's model, the USB device above a node
// and udev's links, read from a tree of the test's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/machineIdentity.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

// Parents are created first, so a test can start from makeRoot({}) and write at any depth. The
// text goes out by its length as a std::string, so a zero byte inside it reaches the file.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

TEST(OsRelease, ReadsAValueAsAShellWould) {
    const std::string text =
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
        "NAME=\"Debian GNU/Linux\"\n"
        "VERSION_ID='12'\r\n"
        "ID=debian\n"
        "BUILD=\"a \\\"quoted\\\" word\"\n"
        "ID=raspbian\n";
    // The keys also test the matching: AME is the tail of NAME and VERSION the start of
    // VERSION_ID, and neither may find a value. VERSION_ID='12' followed by \r\n must give 12,
    // without the quotes or the carriage return.
    const struct {
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"NAME", "Debian GNU/Linux"},   {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
        {"VERSION_ID", "12"},           {"ID", "raspbian"},  // the last assignment wins
        {"BUILD", "a \"quoted\" word"}, {"VERSION", std::nullopt},
        {"AME", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(osReleaseValue(text, c.key), c.value) << c.key;
}

class MachineFiles : public TemporaryRoot {};

// os-release exists only under usr/lib here, so it is read as the second choice. The DMI product
// name is present to show that the device tree's model wins over it.
TEST_F(MachineFiles, GiveTheSystemAndTheBoardTheDeviceTreeNames) {
    makeRoot({});
    writeFile(root / "usr/lib/os-release", "NAME=\"Raspbian GNU/Linux\"\nVERSION_ID=\"11\"\n");
    // The text has 30 characters, and the length 31 takes in the closing zero byte that a device
    // tree string carries. Without the explicit length the std::string would end before it, and
    // the test would not show that the reader drops it.
    writeFile(root / "sys/firmware/devicetree/base/model",
              std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    writeFile(root / "sys/class/dmi/id/product_name", "not this one\n");
    MachineIdentity machine;
    // Set before the call to show that readMachineFiles leaves a host name alone.
    machine.hostName = "kiosk-7";
    readMachineFiles(root, &machine);
    EXPECT_EQ(machine.osName, "Raspbian GNU/Linux");
    EXPECT_EQ(machine.osVersion, "11");
    EXPECT_EQ(machine.model, "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_EQ(machine.hostName, "kiosk-7");
}

TEST_F(MachineFiles, PreferEtcAndFallBackOnDmiWithoutADeviceTree) {
    makeRoot({});
    writeFile(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
    writeFile(root / "usr/lib/os-release", "NAME=Other\n");
    // The blanks on both sides and the line end must go, which leaves "20XW0055GE".
    writeFile(root / "sys/class/dmi/id/product_name", "  20XW0055GE \n");
    MachineIdentity machine;
    readMachineFiles(root, &machine);
    EXPECT_EQ(machine.osName, "Debian GNU/Linux");
    EXPECT_EQ(machine.model, "20XW0055GE");
}

TEST_F(MachineFiles, LeaveWhatTheyDoNotTellEmpty) {
    makeRoot({});
    // A file that holds just a line end counts as telling nothing, the same as the os-release
    // files that this tree lacks.
    writeFile(root / "sys/class/dmi/id/product_name", "\n");
    MachineIdentity machine;
    readMachineFiles(root, &machine);
    EXPECT_EQ(machine.osName, "");
    EXPECT_EQ(machine.model, "");
}

class CameraIdentity : public TemporaryRoot {
protected:
    // A USB webcam at /dev/video0 and /dev/video1 as sysfs and udev show one, and vivid's node
    // at /dev/video2, which sits on no USB device.
    void makeCameras() {
        makeRoot({"dev/v4l/by-id", "dev/v4l/by-path", "sys/class/video4linux"});
        // The USB device is the directory 1-1, which holds the ids; its interface 1-1:1.0 lies
        // below and holds the video nodes. A reader that starts at a node has to climb from the
        // interface to its parent to find idVendor.
        const fs::path usb = root / "sys/devices/platform/dummy_hcd.0/usb1/1-1";
        writeFile(usb / "idVendor", "1d6b\n");
        writeFile(usb / "idProduct", "0104\n");
        writeFile(usb / "serial", "0001\n");
        writeFile(usb / "busnum", "1\n");
        for (const char* node : {"video0", "video1"}) {
            fs::create_directories(usb / "1-1:1.0/video4linux" / node);
            // Counted from the node's own directory, three levels up is 1-1, so device leads back
            // to the interface 1-1:1.0.
            fs::create_directory_symlink("../../../1-1:1.0",
                                         usb / "1-1:1.0/video4linux" / node / "device");
            fs::create_directory_symlink(
                std::string("../../devices/platform/dummy_hcd.0/usb1/1-1/1-1:1.0/video4linux/") +
                    node,
                root / "sys/class/video4linux" / node);
        }
        const fs::path vivid = root / "sys/devices/platform/vivid.0";
        fs::create_directories(vivid / "video4linux/video2");
        fs::create_directory_symlink("../../../vivid.0", vivid / "video4linux/video2/device");
        fs::create_directory_symlink("../../devices/platform/vivid.0/video4linux/video2",
                                     root / "sys/class/video4linux/video2");
        // A vendor id where no USB device is: above the tree's sys, never read.
        writeFile(root / "sys/devices/idVendor", "ffff\n");
        writeFile(root / "idVendor", "ffff\n");
        for (const char* node : {"dev/video0", "dev/video1", "dev/video2"})
            std::ofstream{root / node};
        fs::create_symlink("../../video0",
                           root / "dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0");
        fs::create_symlink("../../video0",
                           root / "dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0");
    }
};

TEST_F(CameraIdentity, OfAUsbWebcamIsItsLinksIdsSerialBusAndPort) {
    makeCameras();
    const DeviceIdentity identity = deviceIdentityUnder(root, 0);
    EXPECT_EQ(identity.byId, std::vector<std::string>{
                                 "/dev/v4l/by-id/usb-vcam_vcam_UVC_Camera_0001-video-index0"});
    EXPECT_EQ(
        identity.byPath,
        std::vector<std::string>{"/dev/v4l/by-path/platform-dummy_hcd.0-usb-0:1:1.0-video-index0"});
    EXPECT_EQ(identity.vendorId, "1d6b");
    EXPECT_EQ(identity.productId, "0104");
    EXPECT_EQ(identity.serial, "0001");
    EXPECT_EQ(identity.bus, "1");
    // No file in the tree holds the port; "1-1" is the name of the USB device's directory.
    EXPECT_EQ(identity.port, "1-1");
    EXPECT_TRUE(knowsDevice(identity));
    EXPECT_FALSE(identity.captures);  // the test's files are no V4L2 nodes
    // Its second node, which udev gave no link here, is the same USB device.
    const DeviceIdentity metadata = deviceIdentityUnder(root, 1);
    EXPECT_TRUE(metadata.byId.empty());
    EXPECT_EQ(metadata.port, "1-1");
}

// Above vivid.0 there is no USB device, yet sys/devices and the root each have an idVendor of
// ffff. The empty vendorId shows that a climb through the parents took neither.
TEST_F(CameraIdentity, OfANodeOnNoUsbDeviceHasNoUsbIdsEvenWithOneAboveTheTree) {
    makeCameras();
    const DeviceIdentity vivid = deviceIdentityUnder(root, 2);
    EXPECT_EQ(vivid.vendorId, "");
    EXPECT_EQ(vivid.port, "");
    EXPECT_FALSE(knowsDevice(vivid));
    EXPECT_FALSE(knowsDevice(deviceIdentityUnder(root, 5)));  // no such node
}

}  // namespace
