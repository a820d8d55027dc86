// The media-controller probe: a capture node's and its media devices' answers, and the start
// of its stream, all from the fuzzer's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/v4l2/mediaPipeline.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

namespace fs = std::filesystem;

namespace {

// Four video nodes and four media devices, made once for the whole run.
const fs::path& scratchRoot() {
    static const fs::path root =
        makeScratchRoot({"dev/video0", "dev/video1", "dev/video2", "dev/video3", "dev/media0",
                         "dev/media1", "dev/media2", "dev/media3"});
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int index = input.ConsumeIntegralInRange(0, 4);
    const std::optional<Finding> finding = explainMediaPipeline(
        scratchRoot(), index,
        [&](const fs::path&, v4l2_capability* caps) {
            caps->capabilities = input.ConsumeIntegral<__u32>();
            caps->device_caps = input.ConsumeIntegral<__u32>();
            input.ConsumeData(caps->bus_info, sizeof caps->bus_info);
            return input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange(1, 200);
        },
        [&](const fs::path&, media_device_info* info) {
            input.ConsumeData(info, sizeof *info);
            return input.ConsumeBool();
        },
        [&](const fs::path&) { return input.ConsumeIntegralInRange(0, 200); });
    if (!finding) return 0;
    REQUIRE(finding->id == "open.media-controller");
    const std::string sentence = sentenceOf(*finding);
    REQUIRE(sentence.size() < 1000);
    REQUIRE(printable(printableText(sentence)));
    return 0;
}
