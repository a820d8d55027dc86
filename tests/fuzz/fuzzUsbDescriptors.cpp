// A USB device's descriptors as sysfs could hold them, from the fuzzer's bytes: the link read
// from them is one a USB endpoint can be, and what is said of it is sound; what an alternate
// setting reserves is what its endpoints can carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "diagnosis/v4l2/usbBandwidth.h"
#include "diagnosis/v4l2/usbLink.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int speed = input.ConsumeBool() ? 480 : input.ConsumeIntegralInRange(0, 6000);
    const double driverFps = input.ConsumeFloatingPointInRange(0.0, 1000.0);
    const std::string descriptors = input.ConsumeRemainingBytesAsString();
    // An alternate setting reserves what its endpoints carry, and no endpoint more than
    // 4 x 2047 bytes a microframe.
    for (int interfaceNumber = 0; interfaceNumber < 3; ++interfaceNumber) {
        for (int alternate = 0; alternate < 8; ++alternate) {
            const std::optional<int> bytes =
                alternateSettingBytes(descriptors, interfaceNumber, alternate);
            const long long endpoints = static_cast<long long>(descriptors.size() / 7);
            REQUIRE(!bytes || (*bytes >= 0 && *bytes <= endpoints * 4 * 2047));
        }
    }
    const std::optional<UsbLink> link = parseStreamingLink(descriptors, speed);
    if (!link) return 0;
    REQUIRE(link->speedMbps == 12 || link->speedMbps == 480);
    REQUIRE(link->packetBytes >= 0 && link->packetBytes <= 2047);
    REQUIRE(link->packetsPerInterval >= 1 && link->packetsPerInterval <= 4);
    REQUIRE(link->intervalUs >= 125 && link->intervalUs <= 1000 * 32768);
    // No endpoint carries more than 4 x 2047 bytes every 125 us.
    REQUIRE(link->bytesPerSecond >= 0 && link->bytesPerSecond <= 4 * 2047 * 8000.0);
    const std::optional<Finding> limited = judgeUsbLink(*link, {"YUYV", {640, 480}, 30}, driverFps);
    if (limited) {
        const std::string sentence = sentenceOf(*limited);
        REQUIRE(printable(sentence));
        REQUIRE(sentence.find("nan") == std::string::npos);
        REQUIRE(sentence.find("inf") == std::string::npos);
    }
    return 0;
}
