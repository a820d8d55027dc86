// An os-release file, on any bytes: a value is found only where its key begins a line, and is
// never longer than the text it came from.
#include <cstdint>
#include <optional>
#include <string>

#include "devices/machineIdentity.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"NAME", "VERSION_ID"}) {
        const std::optional<std::string> value = osReleaseValue(text, key);
        const std::string assignment = std::string(key) + "=";
        const bool begins = text.rfind(assignment, 0) == 0 ||
                            text.find("\n" + assignment) != std::string::npos;
        REQUIRE(value.has_value() == begins);
        if (value) REQUIRE(value->size() <= text.size());
    }
    return 0;
}
