// The libcamera helper's report: whatever it prints, a line or two of bounded length.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "diagnosis/diagnostic.h"
#include "diagnosis/v4l2/libcameraAttempt.h"
#include "diagnosis/words/sentences.h"
#include "tests/fuzz/fuzzCheck.h"

// Builds the helper's result from the input, has it described as findings and each finding put
// into a sentence, and holds their number, length and printable text to fixed bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    HelperResult result;
    result.started = input.ConsumeBool();
    result.exitStatus = input.ConsumeIntegralInRange(-1, 255);
    result.signal = input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 64) : 0;
    result.timedOut = input.ConsumeBool();
    // The output takes all the bytes that are left, so it comes last: a field read after it would
    // find the input empty.
    result.output = input.ConsumeBytesAsString(input.remaining_bytes());

    const Findings findings = describeLibcameraAttempt(result);
    REQUIRE(!findings.empty() && findings.size() <= 2);
    for (const Finding& finding : findings) {
        const std::string sentence = sentenceOf(finding);
        REQUIRE(!sentence.empty() && sentence.size() < 2000);
        REQUIRE(printable(printableText(sentence)));
    }
    return 0;
}
