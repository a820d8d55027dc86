// The control-character rule and the kernel text-field reader, on any bytes.
#include <cstdint>
#include <string>

#include "devices/v4l2Devices.h"
#include "diagnosis/diagnostic.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string shown = printableText(text);
    REQUIRE(printable(shown));
    REQUIRE(shown.size() <= text.size());
    // What is printable already passes unchanged.
    REQUIRE(printableText(shown) == shown);

    const std::string field = fieldText(data, size);
    REQUIRE(field.size() <= size);
    REQUIRE(field.find('\0') == std::string::npos);
    REQUIRE(text.compare(0, field.size(), field) == 0);
    return 0;
}
