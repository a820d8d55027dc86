// A record of the kernel's log from any bytes: taken only with its three numbers before the
// message, its time never negative, its text one line; and the lines picked out of such records
// are few and all name the camera.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/kernelLog.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string record(reinterpret_cast<const char*>(data), size);
    const auto line = parseKernelRecord(record);
    if (!line) return 0;
    REQUIRE(record.find(';') != std::string::npos);
    REQUIRE(line->at.count() >= 0);
    REQUIRE(line->text.find('\n') == std::string::npos);
    REQUIRE(record.find(line->text) != std::string::npos);
    const std::vector<KernelLine> lines(20, *line);
    const std::vector<std::string> names{"usb 1-1:"};
    const std::vector<std::string> about =
        linesAbout(lines, names, std::chrono::microseconds(0), std::chrono::microseconds::max());
    REQUIRE(about.size() <= 8);
    for (const std::string& text : about) REQUIRE(text.find("usb 1-1:") != std::string::npos);
    return 0;
}
