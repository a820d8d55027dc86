// The finder of the programs that hold a node, reading a /proc tree made from the fuzzer's
// bytes: process ids, names and the links of their descriptors.
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/v4l2/openFailure.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

namespace fs = std::filesystem;

namespace {

// One scratch root for the whole run: its proc/ is made anew for each input.
const fs::path& scratchRoot() {
    static const fs::path root = makeScratchRoot({"dev/video0"});
    return root;
}

// A name fit to be a file name: no slash, no zero byte, not "." or "..".
std::string fileName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name += "x";
    return name.substr(0, 200);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const fs::path& root = scratchRoot();
    fs::remove_all(root / "proc");
    fs::create_directories(root / "proc");
    const int processes = input.ConsumeIntegralInRange(0, 24);
    for (int n = 0; n < processes && input.remaining_bytes() > 0; ++n) {
        const fs::path process = root / "proc" / fileName(input.ConsumeRandomLengthString(24));
        std::error_code error;
        fs::create_directories(process / "fd", error);
        if (error) continue;
        std::ofstream(process / "comm") << input.ConsumeRandomLengthString(300);
        const std::string target =
            input.ConsumeBool() ? "/dev/video0" : input.ConsumeRandomLengthString(40);
        if (!target.empty() && target.find('\0') == std::string::npos) {
            fs::create_symlink(target, process / "fd" / "3", error);
        }
    }

    const std::optional<Finding> reason =
        explainOpenFailure(root, 0, [](const fs::path&, v4l2_capability*) { return EBUSY; });
    REQUIRE(reason && reason->id == "open.in-use");
    REQUIRE(reason->facts["holders"].size() <= 8);
    for (const auto& holder : reason->facts["holders"]) {
        REQUIRE(holder["pid"].get<long>() >= 0);
        REQUIRE(holder["name"].get<std::string>().size() <= 64);
    }
    const std::string sentence = sentenceOf(*reason);
    REQUIRE(sentence.size() < 1500);
    REQUIRE(printable(printableText(sentence)));
    return 0;
}
