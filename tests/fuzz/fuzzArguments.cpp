// The command line: any arguments are a request or a clear reason why not, never a crash.
#include <cstdint>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "tests/fuzz/fuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The arguments, separated by zero bytes, as the system hands them over.
    std::vector<std::string> args{"webcam-check"};
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 16; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);

    const Arguments parsed = parseArguments(args);
    REQUIRE((parsed.command == Command::BadUsage) == !parsed.error.empty());
    if (parsed.command == Command::Trial || parsed.command == Command::Controls) {
        REQUIRE(!parsed.deviceText.empty());
        // A number, or a path to be resolved once the devices are looked for.
        const bool number = parsed.deviceText.find_first_not_of("0123456789") == std::string::npos;
        const bool path = parsed.deviceText.find_first_of("/\\") != std::string::npos;
        REQUIRE(number ? parsed.device >= 0 : path && parsed.device == -1);
    } else {
        REQUIRE(parsed.snapshot.empty() || parsed.command == Command::BadUsage ||
                parsed.command == Command::Help || parsed.command == Command::Version);
    }
    // The same arguments read again give the same answer: nothing is left over from a call.
    const Arguments again = parseArguments(args);
    REQUIRE(again.command == parsed.command && again.error == parsed.error &&
            again.device == parsed.device);
    return 0;
}
