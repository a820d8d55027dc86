// What a USB camera's streaming endpoints carry, read from descriptors as sysfs keeps them,
// and when the frames were held back by it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnosis/v4l2/usbLink.h"
#include "diagnosis/words/sentences.h"
#include "tests/temporaryRoot.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a nine-byte USB interface descriptor: its own length, the type 4, then the fields in the
// order the standard lays them out. The class is fixed at 0x0e, video, so the cases differ only in
// subclass: 0x01 for control, 0x02 for streaming.
Bytes interface(int number, int alternate, int endpoints, int subclass) {
    return {9,
            4,
            static_cast<unsigned char>(number),
            static_cast<unsigned char>(alternate),
            static_cast<unsigned char>(endpoints),
            0x0e,
            static_cast<unsigned char>(subclass),
            0,
            0};
}

// Builds a seven-byte endpoint descriptor. Bit 7 of the address marks the IN direction, and the
// low two bits of the attributes give the transfer type: 1 isochronous, 2 bulk, 3 interrupt. The
// packet field goes in low byte first, so 1024 | (2 << 11) = 0x1400 becomes 0x00, 0x14.
Bytes endpoint(int address, int attributes, int packetField, int interval) {
    return {7,
            5,
            static_cast<unsigned char>(address),
            static_cast<unsigned char>(attributes),
            static_cast<unsigned char>(packetField & 0xff),
            static_cast<unsigned char>(packetField >> 8),
            static_cast<unsigned char>(interval)};
}

// Puts the descriptors end to end with nothing between them, so a reader finds the next one only
// through the length byte of the one before.
std::string joined(std::initializer_list<Bytes> parts) {
    std::string text;
    for (const Bytes& part : parts) text.append(part.begin(), part.end());
    return text;
}

// A webcam as uvcvideo meets it: a control interface with its interrupt endpoint, then a
// streaming interface whose alternate settings offer ever larger isochronous endpoints.
const std::string webcam = joined({
    interface(0, 0, 1, 0x01), endpoint(0x81, 0x03, 16, 8), interface(1, 0, 0, 0x02),
    interface(1, 1, 1, 0x02), endpoint(0x83, 0x05, 512, 1), interface(1, 2, 1, 0x02),
    endpoint(0x83, 0x05, 1024 | (2 << 11), 1),  // 3 x 1024
});

// One descriptor text read at one bus speed, with the rate expected from it.
struct LinkCase {
    const char* name;
    std::string descriptors;
    int speed;
    double bytesPerSecond;  // 0: no link told
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

// Expected rates are the bytes of one interval, less 12 taken once per interval and not per
// packet, times the intervals in a second. High speed has 8000 microframes a second and an
// interval field n means every 2^(n-1) of them, so 3 gives 8000 / 4 = 2000. Full speed has 1000
// frames a second. The cut case loses 3 of the last endpoint's 7 bytes, which leaves the 512-byte
// endpoint: 512 - 12 = 500.
const LinkCase linkCases[] = {
    {"HighSpeedLargestAlternate", webcam, 480, (3072 - 12) * 8000.0},
    {"OneKilobytePerMicroframe", joined({interface(1, 1, 1, 0x02), endpoint(0x83, 0x05, 1024, 1)}),
     480, 1012 * 8000.0},
    {"EveryFourthMicroframe", joined({interface(1, 1, 1, 0x02), endpoint(0x83, 0x05, 1024, 3)}),
     480, 1012 * 2000.0},
    {"FullSpeedOnePacketAMillisecond",
     joined({interface(1, 1, 1, 0x02), endpoint(0x82, 0x01, 1023, 1)}), 12, 1011 * 1000.0},
    {"BulkStreamingReservesNothing",
     joined({interface(1, 0, 1, 0x02), endpoint(0x83, 0x02, 512, 0)}), 480, 0},
    {"AnOutEndpointIsNotTheCamerasPicture",
     joined({interface(1, 1, 1, 0x02), endpoint(0x03, 0x05, 1024, 1)}), 480, 0},
    {"OnlyTheControlInterface", joined({interface(0, 0, 1, 0x01), endpoint(0x81, 0x03, 16, 8)}),
     480, 0},
    {"SuperSpeedIsNotJudged", webcam, 5000, 0},
    {"CutShortKeepsWhatCameBefore", webcam.substr(0, webcam.size() - 3), 480, 500 * 8000.0},
    {"ZeroLengthEndsTheWalk", std::string(1, '\0') + webcam, 480, 0},
    {"Empty", "", 480, 0},
};

class StreamingLink : public testing::TestWithParam<LinkCase> {};

TEST_P(StreamingLink, IsTheLargestIsochronousInEndpointOfAStreamingInterface) {
    const LinkCase& c = GetParam();
    const std::optional<UsbLink> link = parseStreamingLink(c.descriptors, c.speed);
    // The table writes 0 as a literal, so comparing a double exactly is sound here.
    if (c.bytesPerSecond == 0) {
        EXPECT_FALSE(link);
        return;
    }
    // Must stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(link);
    EXPECT_DOUBLE_EQ(link->bytesPerSecond, c.bytesPerSecond);
    EXPECT_EQ(link->speedMbps, c.speed);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StreamingLink, testing::ValuesIn(linkCases),
                         [](const auto& info) { return std::string(info.param.name); });

class UsbLinkTree : public TemporaryRoot {};

TEST_F(UsbLinkTree, FoundThroughTheNodesDevice) {
    makeRoot({"sys/devices/usb1/1-1/1-1:1.0", "sys/class/video4linux/video0"});
    const fs::path device = root / "sys/devices/usb1/1-1";
    std::ofstream(device / "speed") << "480\n";
    std::ofstream(device / "descriptors", std::ios::binary) << webcam;
    // The target is relative to video0 itself: three steps up lead to sys. The link ends at the
    // interface's directory, while speed and descriptors lie in its parent, so the lookup has to
    // climb one level.
    fs::create_symlink("../../../devices/usb1/1-1/1-1:1.0",
                       root / "sys/class/video4linux/video0/device");
    const std::optional<UsbLink> link = usbLinkOf(root, 0);
    ASSERT_TRUE(link);
    // Both values come out of the one packed field 0x1400: the low 11 bits give 1024, and the two
    // bits above them hold 2 additional packets, hence 3.
    EXPECT_EQ(link->packetBytes, 1024);
    EXPECT_EQ(link->packetsPerInterval, 3);
    EXPECT_FALSE(usbLinkOf(root, 1)) << "no such node";
}

// A high-speed link with one 1024-byte packet every 125 µs, which carries 1012 * 8000 = 8,096,000
// bytes a second.
const UsbLink oneKilobyte{480, 1012 * 8000.0, 1024, 1, 125};

// YUYV takes 2 bytes a pixel, so a 640x480 frame is 614,400 bytes: 30 fps need 18.4 MB/s, and the
// link carries 8,096,000 / 614,400 = 13.18 fps. The measured 13.2 lies slightly above that and
// must still count as limited, so the comparison needs some tolerance.
TEST(UsbLinkJudged, FramesThatCameAsFastAsTheLinkCarriesAreSaidSo) {
    const std::optional<Finding> limited =
        judgeUsbLink(oneKilobyte, {"YUYV", {640, 480}, 30}, 13.2);
    ASSERT_TRUE(limited);
    EXPECT_EQ(sentenceOf(*limited),
              "the camera's USB link carries at most 8.1 MB/s of picture (its streaming endpoint: "
              "1024 bytes every 125 µs), and 640x480 in YUYV at 30 fps needs 18.4 MB/s: the "
              "frames came as fast as the link carries them (13.2 fps, of at most 13.2); ask for "
              "a compressed format such as MJPG (CAP_PROP_FOURCC), a smaller size or a lower "
              "rate");
    // At full speed a 320x240 frame of 153,600 bytes can come 1,011,000 / 153,600 = 6.6 times a
    // second. The 6 fps measured are close to that, and the advice then names a faster port.
    const UsbLink fullSpeed{12, 1011 * 1000.0, 1023, 1, 1000};
    const std::optional<Finding> slowPort = judgeUsbLink(fullSpeed, {"YUYV", {320, 240}, 30}, 6);
    ASSERT_TRUE(slowPort);
    EXPECT_THAT(sentenceOf(*slowPort), testing::HasSubstr("plug it into a USB 2.0 port"));
}

// Each call breaks one condition for blaming the link: the need exceeds what it carries, the
// frames came no faster than it allows, the frame size follows from the format, and a rate was
// asked for.
TEST(UsbLinkJudged, NotTheLinkWhenItCarriesEnoughOrTheFramesCameFaster) {
    EXPECT_FALSE(judgeUsbLink(oneKilobyte, {"YUYV", {320, 240}, 30}, 10)) << "4.6 MB/s fits";
    EXPECT_FALSE(judgeUsbLink(oneKilobyte, {"YUYV", {640, 480}, 30}, 20)) << "faster than it";
    EXPECT_FALSE(judgeUsbLink(oneKilobyte, {"MJPG", {1280, 720}, 30}, 5)) << "size unknown";
    EXPECT_FALSE(judgeUsbLink(oneKilobyte, {"YUYV", {640, 480}, 0}, 13)) << "no rate set";
}

}  // namespace
